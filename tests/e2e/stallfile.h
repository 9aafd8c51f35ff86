// A recording on a file system whose reads stall (velkor-stallfs): its
// bytes up to a point, then reads that wait until interrupted, as a network
// mount's or a dying disk's do.
#pragma once

#include <cstdint>
#include <string>

#include "e2e/fuseserver.h"

namespace velkor::test {

// Why such a file cannot be served here (not root, no FUSE), or empty.
inline std::string why_no_stalled_file() { return why_no_fuse(); }

// Its log() says what the server saw: "ready", "stalled OFFSET",
// "interrupted OFFSET".
class StalledFile : public FuseServer {
public:
    // source's bytes, the reads from byte after on (before byte until, when
    // not 0) stalled; ok() false and error() why when it did not come up.
    StalledFile(const std::string& source, uint64_t after, uint64_t until = 0);
};

}  // namespace velkor::test

// A recording on a file system whose reads stall (velkor-stallfs): its
// bytes up to a point, then reads that wait until interrupted, as a network
// mount's or a dying disk's do.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace velkor::test {

// Why such a file cannot be served here (not root, no FUSE), or empty.
std::string why_no_stalled_file();

class StalledFile {
public:
    // source's bytes, the reads from byte after on (before byte until, when
    // not 0) stalled; ok() false and error() why when it did not come up.
    StalledFile(const std::string& source, uint64_t after, uint64_t until = 0);
    ~StalledFile();
    StalledFile(const StalledFile&) = delete;
    StalledFile& operator=(const StalledFile&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return file_; }

    // What the server saw: "ready", "stalled OFFSET", "interrupted OFFSET".
    std::string log() const;
    bool wait_log(const std::string& needle, std::chrono::milliseconds limit) const;

private:
    void stop();

    std::string dir_;
    std::string file_;
    std::string error_;
    pid_t pid_ = -1;
};

}  // namespace velkor::test

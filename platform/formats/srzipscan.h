// The directory of a long sigrok session walked in parts at once, one thread
// each: a session of a million chunks is known in a fraction of the time one
// walk takes. Each part after the first starts at the first entry signature
// it finds; the parts are taken only when each walk ends exactly where the
// next began, so the entries are those one walk from the start would read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/bytesource.h"
#include "formats/zipread.h"

namespace velkor::plat {

// The number M of a member named prefix + M, or 0.
uint64_t chunk_number(std::string_view name, std::string_view prefix);

// A chunk of the channel to start from: its entry, its first sample, and how
// many chunks come before it.
struct ChunkMark {
    uint64_t at;
    uint64_t first;
    uint64_t ordinal;
};

struct ChunkScan {
    uint64_t samples = 0;
    std::vector<ChunkMark> marks;  // one every `stride` chunks of a part, the first chunk's first
};

// The chunks named prefix + M, with samples, marked; nothing when anything is
// amiss (a chunk that cannot be read or lies past the end, numbers that do
// not rise in the directory's order, parts that do not join, a count the end
// record does not give), for one walk of the whole to find and say.
std::optional<ChunkScan> scan_in_parts(ByteSource& bytes, const ZipDirectory& dir, std::string_view prefix,
                                       uint64_t stride, unsigned parts);

}  // namespace velkor::plat

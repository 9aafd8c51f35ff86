// The chunks of a sigrok session's channel, from its zip directory: each
// checked that it can be read, counted, and marked every so many so that a
// reader can find any sample by walking on from a mark. A long directory is
// walked in parts at once, one thread each: each part after the first starts
// at the first entry signature it finds, and the parts are taken only when
// each walk ends exactly where the next began, so that the entries are those
// one walk from the start reads; else, or where anything is amiss, one walk
// decides.
#pragma once

#include <cstdint>
#include <string>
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
    // Where the walk stopped short, if it did.
    enum class Fault { none, damaged, unreadable, past_end, too_many };
    Fault fault = Fault::none;
    std::string member;  // the chunk it stopped at (unreadable, past_end)
    ZipEntry entry;      // its entry, the name left out
    // Whether the numbers rose in the directory's order all through; the
    // samples and the marks only count while they do.
    bool in_order = true;
    uint64_t samples = 0;
    std::vector<ChunkMark> marks;  // the first chunk's first
    unsigned parts = 1;            // how many walks at once gave it
};

// The chunks named prefix + M with samples, marked every `stride` chunks of a
// part; parts > 1: that many walks at once where they can be taken.
ChunkScan scan_chunks(ByteSource& bytes, const ZipDirectory& dir, std::string_view prefix, uint64_t stride,
                      unsigned parts);

}  // namespace velkor::plat

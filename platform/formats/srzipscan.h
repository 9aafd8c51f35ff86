// The chunks of a sigrok session's channel, from one walk of its zip
// directory: the members sigrok reads (analog-1-K alone where it is there,
// else analog-1-K-1, -2... up to the first number missing, each number's
// first member only), each checked that it can be read, counted, and marked
// every so many so that a reader can find any sample by walking on from a
// mark. The walk reads the directory in large blocks up to its end by its
// size, checks that it holds as many entries as the end record says, and
// looks between reads whether the bytes' reader was asked to stop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytesource.h"
#include "formats/zipread.h"

namespace velkor::plat {

// The number M of a member named prefix + M as sigrok names them (no sign,
// no leading zero, 1 up to the largest int), or 0.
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
    enum class Fault { none, damaged, stopped, unreadable, past_end, too_many };
    Fault fault = Fault::none;
    std::string member;  // the chunk it stopped at (unreadable, past_end)
    ZipEntry entry;      // its entry, the name left out
    // Whether the chunks came 1, 2, 3... in the directory's order (other
    // members and repeats between them aside); the samples and the marks
    // only count while they do.
    bool in_order = true;
    uint64_t chunks = 0;  // read in order from 1, empty ones too
    uint64_t samples = 0;
    std::vector<ChunkMark> marks;  // the first chunk's first
    // The unchunked member, which sigrok reads instead of any chunk.
    std::optional<ZipEntry> whole;
    // The logic data's members, which sigrok reads first: unchunked (then
    // it reads nothing more) or as chunks from 1.
    bool logic_whole = false, logic_chunked = false;
};

// Why sigrok's chunk e cannot be read here, or Fault::none.
ChunkScan::Fault chunk_fault(const ZipEntry& e, uint64_t file_size);

// The chunks of base (analog-1-K), marked every `stride` chunks; logic: the
// capture file's name, where the metadata gives one.
ChunkScan scan_chunks(ByteSource& bytes, const ZipDirectory& dir, std::string_view base,
                      const std::optional<std::string>& logic, uint64_t stride);

}  // namespace velkor::plat

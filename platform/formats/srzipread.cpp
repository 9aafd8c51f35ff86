// A sigrok session (srzip) as a recording: a zip whose "metadata" names the
// channels and the samplerate (formats/srzipmeta.h), and whose members
// analog-1-K (or analog-1-K-1, -2...) hold the first analog channel's samples
// as 32-bit little-endian floats. What the session is (its channel, rate and
// length) comes from the metadata and the zip's directory; the samples a
// chunk at a time, each member opened when it is needed.
//
// Of the directory only a mark every 256 chunks is kept (where the chunk's
// entry lies, and its first sample): the chunks between are found by walking
// the directory on from the mark, as sigrok lists them in order. A directory
// that lists them out of order is marked at every chunk.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/srzip.h"
#include "formats/srzipmeta.h"
#include "formats/srzipscan.h"
#include "formats/stream.h"
#include "formats/zipread.h"

namespace velkor::plat {
namespace {

constexpr uint64_t max_metadata = 1 << 20;

// Why a member cannot be read here, as the end of a line naming it; empty
// when it can be.
std::string unreadable(const ZipEntry& e) {
    if (e.encrypted()) return "is encrypted";
    if (!e.readable_method())
        return "is compressed by a method that cannot be read here: zip method " + std::to_string(e.method) +
               zip_method_name(e.method) + "; sigrok writes deflate";
    return {};
}

class SessionStream final : public SampleStream {
public:
    bool open(std::unique_ptr<ByteSource> bytes, std::string& error);
    bool read(uint64_t first, std::span<float> out, std::string& error) override;

private:
    static constexpr uint64_t stride = 256;  // chunks a mark, in order

    // A chunk of the channel: its entry, its number, its first sample and
    // how many it holds (whole floats only, as sigrok reads them), and how
    // many chunks come before it.
    struct Chunk {
        ZipEntry entry;
        uint64_t number = 0;
        uint64_t first = 0;
        uint64_t samples = 0;
        uint64_t ordinal = 0;
    };
    using Mark = ChunkMark;

    bool read_member(const ZipEntry& e, const char* what, uint64_t most, std::vector<uint8_t>& text,
                     std::string& error);
    bool read_metadata(std::string& error);
    bool index(std::string& error);
    bool index_every_chunk(std::string& error);
    // The channel's chunk whose entry is at, or false.
    bool chunk_at(uint64_t at, Chunk& c);
    bool load(size_t mark, Chunk& c, std::string& error);
    bool advance(Chunk& c, std::string& error);
    bool seek(uint64_t sample, std::string& error);
    bool fail(const std::string& what, std::string& error);
    std::string directory_fault() const;

    std::unique_ptr<ByteSource> bytes_;
    std::unique_ptr<ZipDirectoryWalk> walk_;
    SessionMeta meta_;
    std::string base_;    // analog-1-K
    std::string prefix_;  // analog-1-K-
    bool every_chunk_ = false;
    bool whole_ = false;  // the channel is the one member base_
    uint64_t chunks_ = 0; // the chunks sigrok reads, from 1
    std::vector<Mark> marks_;
    Chunk chunk_;         // the chunk being read, or last read
    bool have_chunk_ = false;
    ZipMemberReader member_;
    bool member_open_ = false;
    uint64_t at_ = 0;     // the next sample the member gives
    std::vector<uint8_t> raw_;
};

bool SessionStream::open(std::unique_ptr<ByteSource> bytes, std::string& error) {
    bytes_ = std::move(bytes);
    auto dir = find_zip_directory(*bytes_);
    if (!dir) {
        error = std::string(bad::unknown) + ": a damaged zip file";
        return false;
    }
    walk_ = std::make_unique<ZipDirectoryWalk>(*bytes_, *dir);
    if (!read_metadata(error)) return false;
    base_ = "analog-1-" + std::to_string(meta_.member);
    prefix_ = base_ + "-";
    if (!index(error)) return false;
    if (count_ == 0) {
        error = std::string(bad::no_samples) + " in " + base_ + (whole_ ? "" : " or " + base_ + "-1 on");
        return false;
    }
    description_ = "format: sigrok session (srzip)\nchannel: " + meta_.name + " (" +
                   (whole_ ? base_ : chunks_ == 1 ? prefix_ + "1" : prefix_ + "1 to -" + std::to_string(chunks_)) + ")";
    return true;
}

bool SessionStream::read_member(const ZipEntry& e, const char* what, uint64_t most, std::vector<uint8_t>& text,
                                std::string& error) {
    std::string why = unreadable(e);
    if (why.empty() && e.size > most)
        why = "is larger than " + (most >= (1 << 20) ? std::to_string(most >> 20) + " MiB" : std::to_string(most) + " bytes") +
              " (" + std::to_string(e.size) + " bytes)";
    text.assign(size_t(why.empty() ? e.size : 0), 0);
    if (why.empty() && (!member_.open(*bytes_, e, why) || !member_.read(text, why) || !member_.finish(why)))
        member_.close();
    if (!why.empty()) error = std::string(bad::unknown) + ": its " + what + " " + why;
    return why.empty();
}

bool SessionStream::read_metadata(std::string& error) {
    // The first member of each name, as sigrok finds them by name.
    const ZipDirectory& dir = walk_->directory();
    std::optional<ZipEntry> version, metadata;
    ZipEntry e;
    for (uint64_t at = dir.offset; at < dir.offset + dir.size && !(version && metadata); at = e.next) {
        if (!walk_->read(at, e)) {
            error = walk_->stopped() ? std::string("stopped") : std::string(bad::unknown) + ": a damaged zip file";
            return false;
        }
        for (auto [name, slot] : {std::pair{"version", &version}, std::pair{"metadata", &metadata}})
            if (e.name == name && !*slot) *slot = e, (*slot)->name = {};
    }
    if (!version || !metadata) {
        error = std::string(bad::unknown) + ": a zip file without sigrok's " + (metadata ? "version" : "metadata");
        return false;
    }
    std::vector<uint8_t> text;
    if (!read_member(*version, "version", 1 << 10, text, error)) return false;
    if (!session_version_ok(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()))) {
        error = std::string(bad::unknown) + ": a sigrok session of a version other than 1 or 2";
        return false;
    }
    if (!read_member(*metadata, "metadata", max_metadata, text, error)) return false;
    if (!read_session_meta(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), meta_, error))
        return false;
    if (!meta_.rate_hz) {
        error = bad::no_rate;
        return false;
    }
    if (*meta_.rate_hz == 0) {
        error = bad::zero_rate;
        return false;
    }
    const uint64_t g = std::gcd(*meta_.rate_hz, uint64_t(1000000));
    rate_samples_ = *meta_.rate_hz / g;
    rate_per_us_ = 1000000 / g;
    return true;
}

// The channel's chunks from the directory, each checked that it can be
// read; marked every stride while they come in order, else again, every one.
bool SessionStream::index(std::string& error) {
    using Fault = ChunkScan::Fault;
    ChunkScan scan = scan_chunks(*bytes_, walk_->directory(), base_, meta_.capturefile, stride);
    switch (scan.fault) {
    case Fault::none: break;
    case Fault::damaged: error = std::string(bad::unknown) + ": a damaged zip file"; return false;
    case Fault::stopped: error = "stopped"; return false;
    case Fault::unreadable:
        error = std::string(bad::unknown) + ": its member " + scan.member + " " + unreadable(scan.entry);
        return false;
    case Fault::past_end:
        error = std::string(bad::unknown) + ": a damaged zip file: " + scan.member + " lies past the end of the file";
        return false;
    case Fault::too_many:
        error = std::string(bad::unknown) + ": its directory gives more samples than can be counted";
        return false;
    }
    if (meta_.capturefile && (scan.logic_whole || !scan.logic_chunked)) {
        // sigrok reads the logic data first, and past an unchunked member
        // or a missing one reads nothing more.
        error = std::string(bad::no_samples) + " that sigrok reads: " +
                (scan.logic_whole ? "it ends with the unchunked logic data " + *meta_.capturefile
                                  : "it finds no logic data " + *meta_.capturefile + " to read first");
        return false;
    }
    if (scan.whole) {
        whole_ = every_chunk_ = true;
        count_ = scan.whole->size / 4;
        marks_.clear();
        if (count_) marks_.push_back(Mark{scan.whole->at, 0, 0});
        return true;
    }
    if (!scan.in_order) {
        every_chunk_ = true;
        return index_every_chunk(error);
    }
    count_ = scan.samples;
    chunks_ = scan.chunks;
    marks_ = std::move(scan.marks);
    return true;
}

bool SessionStream::index_every_chunk(std::string& error) {
    struct Numbered {
        uint64_t number, at, samples;
    };
    std::vector<Numbered> chunks;
    const ZipDirectory& dir = walk_->directory();
    ZipEntry e;
    for (uint64_t at = dir.offset; at < dir.offset + dir.size; at = e.next) {
        if (!walk_->read(at, e)) {
            error = walk_->stopped() ? std::string("stopped") : std::string(bad::unknown) + ": a damaged zip file";
            return false;
        }
        uint64_t m = chunk_number(e.name, prefix_);
        if (m) chunks.push_back(Numbered{m, at, e.size / 4});
    }
    // Each number's first member, from 1 up to the first one missing.
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
    marks_.clear();
    count_ = 0;
    uint64_t next = 1;
    for (const Numbered& n : chunks) {
        if (n.number < next) continue;
        if (n.number > next) break;
        chunks_ = next++;
        if (!walk_->read(n.at, e)) {
            error = std::string(bad::unknown) + ": a damaged zip file";
            return false;
        }
        if (ChunkScan::Fault f = chunk_fault(e, bytes_->size()); f != ChunkScan::Fault::none) {
            error = std::string(bad::unknown) + (f == ChunkScan::Fault::unreadable
                                                     ? ": its member " + std::string(e.name) + " " + unreadable(e)
                                                     : ": a damaged zip file: " + std::string(e.name) +
                                                           " lies past the end of the file");
            return false;
        }
        if (!n.samples) continue;
        marks_.push_back(Mark{n.at, count_, marks_.size()});
        if (__builtin_add_overflow(count_, n.samples, &count_)) {
            error = std::string(bad::unknown) + ": its directory gives more samples than can be counted";
            return false;
        }
    }
    return true;
}

std::string SessionStream::directory_fault() const {
    std::string why = bytes_->fault();
    return "its directory cannot be read again: " + (why.empty() ? std::string("the file changed while it played") : why);
}

bool SessionStream::chunk_at(uint64_t at, Chunk& c) {
    if (!walk_->read(at, c.entry)) return false;
    c.number = whole_ ? uint64_t(c.entry.name == base_) : chunk_number(c.entry.name, prefix_);
    c.samples = c.entry.size / 4;
    c.entry.name = {};
    return c.number && c.samples;
}

bool SessionStream::load(size_t mark, Chunk& c, std::string& error) {
    if (!chunk_at(marks_[mark].at, c)) {
        error = directory_fault();
        return false;
    }
    c.first = marks_[mark].first;
    c.ordinal = marks_[mark].ordinal;
    return true;
}

bool SessionStream::advance(Chunk& c, std::string& error) {
    if (every_chunk_) {
        if (c.ordinal + 1 >= marks_.size()) {
            error = directory_fault();
            return false;
        }
        return load(size_t(c.ordinal + 1), c, error);
    }
    // The next number's first member: repeats of numbers taken lie between.
    const ZipDirectory& dir = walk_->directory();
    const uint64_t first = c.first + c.samples, ordinal = c.ordinal + 1;
    uint64_t expected = c.number + 1;
    for (uint64_t at = c.entry.next; at < dir.offset + dir.size;) {
        if (!walk_->read(at, c.entry)) break;
        at = c.entry.next;
        if (chunk_number(c.entry.name, prefix_) != expected) continue;
        c.number = expected++;
        c.samples = c.entry.size / 4;
        c.entry.name = {};
        if (!c.samples) continue;
        c.first = first;
        c.ordinal = ordinal;
        return true;
    }
    error = directory_fault();
    return false;
}

bool SessionStream::seek(uint64_t sample, std::string& error) {
    member_open_ = false;
    auto after = std::upper_bound(marks_.begin(), marks_.end(), sample,
                                  [](uint64_t s, const Mark& m) { return s < m.first; });
    const size_t mark = size_t(after - marks_.begin()) - 1;
    Chunk c;
    // On from the chunk read last when the sample lies ahead of it and no
    // mark lies between them.
    if (have_chunk_ && !every_chunk_ && chunk_.first <= sample && chunk_.ordinal >= marks_[mark].ordinal) {
        c = chunk_;
    } else if (!load(mark, c, error)) {
        return fail("", error);
    }
    while (sample >= c.first + c.samples)
        if (!advance(c, error)) return fail("", error);
    chunk_ = c;
    have_chunk_ = true;
    at_ = c.first;
    std::string why;
    if (!member_.open(*bytes_, c.entry, why)) return fail(why, error);
    member_open_ = true;
    return true;
}

bool SessionStream::fail(const std::string& what, std::string& error) {
    if (!what.empty()) error = (whole_ ? base_ : prefix_ + std::to_string(chunk_.number)) + " " + what;
    member_.close();
    member_open_ = false;
    return false;
}

bool SessionStream::read(uint64_t first, std::span<float> out, std::string& error) {
    size_t done = 0;
    while (done < out.size()) {
        const uint64_t want = first + done;
        if (!member_open_ || want < at_ || want >= chunk_.first + chunk_.samples) {
            if (!seek(want, error)) return false;
        }
        // Whole floats up to the end of the chunk; those before want are read over.
        const uint64_t end = chunk_.first + chunk_.samples;
        const uint64_t upto = std::min(end, first + out.size());
        raw_.resize(size_t(std::min<uint64_t>(upto - at_, 16384)) * 4);
        std::string why;
        if (!member_.read(raw_, why)) return fail(why, error);
        for (size_t b = 0; b < raw_.size(); b += 4, ++at_) {
            if (at_ < want) continue;
            float v = std::bit_cast<float>(uint32_t(raw_[b]) | uint32_t(raw_[b + 1]) << 8 |
                                           uint32_t(raw_[b + 2]) << 16 | uint32_t(raw_[b + 3]) << 24);
            if (!std::isfinite(v)) {
                error = "sample " + std::to_string(at_) + " is not a finite number";
                return fail("", error);
            }
            out[done++] = v;
        }
        if (at_ == end) {
            // The chunk read whole: it must be what its directory says.
            if (!member_.finish(why)) return fail(why, error);
            member_open_ = false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<SampleStream> open_srzip(std::unique_ptr<ByteSource> bytes, std::string& error) {
    auto s = std::make_unique<SessionStream>();
    if (!s->open(std::move(bytes), error)) return nullptr;
    return s;
}

std::optional<Recording> read_srzip(Bytes file, std::string& error) {
    auto s = open_srzip(std::make_unique<MemoryBytes>(file), error);
    return s ? read_whole(*s, error) : std::nullopt;
}

}  // namespace velkor::plat

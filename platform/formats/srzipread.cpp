// A sigrok session (srzip) as a recording: a zip whose "metadata" says, under
// [device 1], the samplerate and the analog channels (analogK=name, K counted
// over all channels from 1), and whose members analog-1-K-1, -2... hold each
// channel's samples as 32-bit little-endian floats. What the session is (its
// channel, rate and length) comes from the metadata and the zip's directory;
// the samples a chunk at a time, each member opened when it is needed.
//
// Of the directory only a mark every 256 chunks is kept (where the chunk's
// entry lies, and its first sample): the chunks between are found by walking
// the directory on from the mark, as sigrok lists them in order. A directory
// that lists them out of order is marked at every chunk.
#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "formats/srzip.h"
#include "formats/srzipscan.h"
#include "formats/stream.h"
#include "formats/zipread.h"

namespace velkor::plat {
namespace {

constexpr uint64_t max_metadata = 1 << 20;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The keys of one section of an INI text, in order.
std::vector<std::pair<std::string_view, std::string_view>> section(std::string_view text, std::string_view name) {
    std::vector<std::pair<std::string_view, std::string_view>> keys;
    bool in = false;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = trim(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.starts_with('[')) {
            in = line.ends_with(']') && line.substr(1, line.size() - 2) == name;
            continue;
        }
        size_t eq = line.find('=');
        if (in && eq != std::string_view::npos && !line.starts_with('#'))
            keys.emplace_back(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return keys;
}

bool whole_number(std::string_view s, uint64_t& out) {
    if (s.empty() || s.front() == '+') return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// "200 kHz", "44.1 kHz", "1.5 MHz", "100 Hz" or a plain number of hertz, as
// `samples` every `per_us` microseconds, exactly.
bool parse_samplerate(std::string_view s, uint64_t& samples, uint64_t& per_us) {
    size_t n = 0;
    while (n < s.size() && (std::isdigit(uint8_t(s[n])) || s[n] == '.')) ++n;
    std::string_view number = s.substr(0, n), unit = trim(s.substr(n));
    size_t dot = number.find('.');
    std::string digits(number.substr(0, dot));
    size_t fraction = 0;
    if (dot != std::string_view::npos) {
        std::string_view f = number.substr(dot + 1);
        digits += f;
        fraction = f.size();
    }
    uint64_t mantissa = 0;
    if (!whole_number(digits, mantissa)) return false;
    int thousands = 0;
    if (!unit.empty() && (unit[0] == 'k' || unit[0] == 'K')) thousands = 1;
    else if (!unit.empty() && (unit[0] == 'm' || unit[0] == 'M')) thousands = 2;
    else if (!unit.empty() && (unit[0] == 'g' || unit[0] == 'G')) thousands = 3;
    if (thousands) unit.remove_prefix(1);
    if (!unit.empty() && unit != "Hz" && unit != "hz") return false;
    // mantissa x 1000^thousands / 10^fraction hertz = that many samples per 10^6 us.
    uint64_t num = mantissa, den = 1000000;
    for (int k = 0; k < thousands; ++k)
        if (__builtin_mul_overflow(num, uint64_t(1000), &num)) return false;
    for (size_t k = 0; k < fraction; ++k)
        if (__builtin_mul_overflow(den, uint64_t(10), &den)) return false;
    uint64_t g = std::gcd(num, den);
    samples = g ? num / g : 0;
    per_us = g ? den / g : 1;
    return true;
}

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
    static constexpr uint64_t parted_directory = 4 << 20;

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
    ZipEntry metadata_;
    uint64_t channel_ = 0;
    std::string prefix_;  // analog-1-K-
    bool every_chunk_ = false;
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
    prefix_ = "analog-1-" + std::to_string(channel_) + "-";
    if (!index(error)) return false;
    if (count_ == 0) {
        error = bad::no_samples;
        return false;
    }
    return true;
}

bool SessionStream::read_metadata(std::string& error) {
    const ZipDirectory& dir = walk_->directory();
    bool found = false;
    uint64_t at = dir.offset;
    for (uint64_t k = 0; k < dir.entries && !found; ++k, at = metadata_.next) {
        if (!walk_->read(at, metadata_)) {
            error = std::string(bad::unknown) + ": a damaged zip file";
            return false;
        }
        found = metadata_.name == "metadata";
    }
    if (!found) {
        error = std::string(bad::unknown) + ": a zip file without sigrok's metadata";
        return false;
    }
    std::string why = unreadable(metadata_);
    if (why.empty() && metadata_.size > max_metadata)
        why = "is larger than " + std::to_string(max_metadata >> 20) + " MiB (" + std::to_string(metadata_.size) +
              " bytes)";
    std::vector<uint8_t> text(size_t(why.empty() ? metadata_.size : 0));
    if (why.empty() && (!member_.open(*bytes_, metadata_, why) || !member_.read(text, why) || !member_.finish(why))) {
        member_.close();
    }
    if (!why.empty()) {
        error = std::string(bad::unknown) + ": its metadata " + why;
        return false;
    }
    auto keys = section(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), "device 1");

    std::string_view rate;
    bool has_rate = false;
    for (auto [key, value] : keys) {
        uint64_t k = 0;
        if (key.starts_with("analog") && whole_number(key.substr(6), k) && k > 0 && (!channel_ || k < channel_))
            channel_ = k;
        if (key == "samplerate") {
            rate = value;
            has_rate = true;
        }
    }
    if (!channel_) {
        error = bad::no_analog;
        return false;
    }
    if (!has_rate || rate.empty()) {
        error = bad::no_rate;
        return false;
    }
    if (!parse_samplerate(rate, rate_samples_, rate_per_us_)) {
        error = std::string(bad::no_rate) + ": samplerate=" + std::string(rate) + " is not a rate";
        return false;
    }
    if (rate_samples_ == 0) {
        error = bad::zero_rate;
        return false;
    }
    return true;
}

// The channel's chunks from the directory, each checked that it can be
// read; marked every stride while their numbers rise in the directory's
// order, else again, every one.
bool SessionStream::index(std::string& error) {
    using Fault = ChunkScan::Fault;
    const ZipDirectory& dir = walk_->directory();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    ChunkScan scan = scan_chunks(*bytes_, dir, prefix_, stride, dir.size >= parted_directory ? std::min(cores, 8u) : 1);
    switch (scan.fault) {
    case Fault::none: break;
    case Fault::damaged: error = std::string(bad::unknown) + ": a damaged zip file"; return false;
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
    if (!scan.in_order) {
        every_chunk_ = true;
        return index_every_chunk(error);
    }
    count_ = scan.samples;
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
    uint64_t at = dir.offset;
    for (uint64_t k = 0; k < dir.entries; ++k, at = e.next) {
        if (!walk_->read(at, e)) {
            error = std::string(bad::unknown) + ": a damaged zip file";
            return false;
        }
        uint64_t m = chunk_number(e.name, prefix_);
        if (m && e.size / 4) chunks.push_back(Numbered{m, at, e.size / 4});
    }
    std::stable_sort(chunks.begin(), chunks.end(),
                     [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
    marks_.clear();
    marks_.reserve(chunks.size());
    count_ = 0;
    for (const Numbered& n : chunks) {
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
    c.number = chunk_number(c.entry.name, prefix_);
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
    const ZipDirectory& dir = walk_->directory();
    const uint64_t first = c.first + c.samples, ordinal = c.ordinal + 1;
    for (uint64_t at = c.entry.next; at < dir.offset + dir.size;) {
        if (chunk_at(at, c)) {
            c.first = first;
            c.ordinal = ordinal;
            return true;
        }
        if (c.entry.next <= at) break;  // no entry there
        at = c.entry.next;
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
    if (!what.empty()) error = prefix_ + std::to_string(chunk_.number) + " " + what;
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

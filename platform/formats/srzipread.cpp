// A sigrok session (srzip) as a recording: a zip whose "metadata" says, under
// [device 1], the samplerate and the analog channels (analogK=name, K counted
// over all channels from 1), and whose members analog-1-K-1, -2... hold each
// channel's samples as 32-bit little-endian floats. What the session is (its
// channel, rate and length) comes from the metadata and the zip's directory;
// the samples a chunk at a time, each member opened when it is needed.
#include <zip.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/srzip.h"
#include "formats/stream.h"

namespace velkor::plat {
namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

constexpr uint64_t max_metadata = 1 << 20;

// The bytes as libzip reads them: a source of its own over the ByteSource.
struct ZipBytes {
    std::unique_ptr<ByteSource> bytes;
    uint64_t at = 0;
    zip_error_t error;
};

zip_int64_t zip_bytes(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    ZipBytes& z = *static_cast<ZipBytes*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: z.at = 0; return 0;
    case ZIP_SOURCE_READ: {
        int64_t n = z.bytes->read_at(z.at, std::span<uint8_t>(static_cast<uint8_t*>(data), size_t(len)));
        if (n < 0) {
            zip_error_set(&z.error, ZIP_ER_READ, EIO);
            return -1;
        }
        z.at += uint64_t(n);
        return n;
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = z.bytes->size();
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&z.error, data, len);
    case ZIP_SOURCE_SEEK: {
        zip_int64_t to = zip_source_seek_compute_offset(z.at, z.bytes->size(), data, len, &z.error);
        if (to < 0) return -1;
        z.at = uint64_t(to);
        return 0;
    }
    case ZIP_SOURCE_TELL: return zip_int64_t(z.at);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default: zip_error_set(&z.error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

// Appends member index's bytes to out, up to limit bytes in all.
bool read_member(zip_t* z, zip_uint64_t index, uint64_t limit, std::vector<uint8_t>& out) {
    ZipFile f(zip_fopen_index(z, index, 0));
    if (!f) return false;
    uint8_t chunk[65536];
    for (;;) {
        zip_int64_t n = zip_fread(f.get(), chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) return true;
        if (out.size() + uint64_t(n) > limit) return false;
        out.insert(out.end(), chunk, chunk + n);
    }
}

// Why member index cannot be read within limit bytes, as the end of a line.
std::string unreadable(zip_t* z, zip_uint64_t index, uint64_t limit) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) != 0) return "cannot be read (a damaged zip file)";
    if ((st.valid & ZIP_STAT_SIZE) && st.size > limit)
        return "is larger than " +
               (limit % (1 << 20) ? std::to_string(limit >> 10) + " KiB" : std::to_string(limit >> 20) + " MiB") +
               " (" + std::to_string(st.size) + " bytes)";
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
        const char* name = st.comp_method == ZIP_CM_LZMA    ? " (lzma)"
                           : st.comp_method == ZIP_CM_XZ    ? " (xz)"
                           : st.comp_method == ZIP_CM_BZIP2 ? " (bzip2)"
                                                            : "";
        return "is compressed by a method that cannot be read here: zip method " + std::to_string(st.comp_method) +
               name + "; sigrok writes deflate";
    }
    return "cannot be read (damaged)";
}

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

// The number M of a member named prefix + M, or 0.
uint64_t chunk_number(std::string_view name, std::string_view prefix) {
    uint64_t m = 0;
    if (!name.starts_with(prefix) || !whole_number(name.substr(prefix.size()), m)) return 0;
    return m;
}

// One member of the channel: its number, its place in the zip, its first
// sample in the recording and how many it holds (whole floats only, as
// sigrok reads them).
struct Chunk {
    uint64_t number;
    zip_uint64_t index;
    uint64_t first = 0;
    uint64_t samples;
};

class SessionStream final : public SampleStream {
public:
    bool open(std::unique_ptr<ByteSource> bytes, std::string& error);
    bool read(uint64_t first, std::span<float> out, std::string& error) override;

private:
    bool reopen(size_t chunk, std::string& error);
    bool fail(const std::string& what, std::string& error);

    ZipBytes source_;
    Zip zip_;
    std::string prefix_;  // analog-1-K-
    std::vector<Chunk> chunks_;
    ZipFile member_;      // the chunk being read
    size_t chunk_ = 0;    // its number in chunks_
    uint64_t at_ = 0;     // the next sample it gives
    std::vector<uint8_t> raw_;
};

bool SessionStream::open(std::unique_ptr<ByteSource> bytes, std::string& error) {
    source_.bytes = std::move(bytes);
    zip_error_init(&source_.error);
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_function_create(zip_bytes, &source_, &err);
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    if (src && !z) zip_source_free(src);
    zip_error_fini(&err);
    zip_.reset(z);
    zip_int64_t meta = zip_ ? zip_name_locate(zip_.get(), "metadata", 0) : -1;
    if (meta < 0) {
        error = std::string(bad::unknown) + (zip_ ? ": a zip file without sigrok's metadata" : ": a damaged zip file");
        return false;
    }
    std::vector<uint8_t> text;
    if (!read_member(zip_.get(), zip_uint64_t(meta), max_metadata, text)) {
        error = std::string(bad::unknown) + ": its metadata " +
                unreadable(zip_.get(), zip_uint64_t(meta), max_metadata);
        return false;
    }
    auto keys = section(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), "device 1");

    uint64_t channel = 0;  // the first analog channel's number K
    std::string_view rate;
    bool has_rate = false;
    for (auto [key, value] : keys) {
        uint64_t k = 0;
        if (key.starts_with("analog") && whole_number(key.substr(6), k) && k > 0 && (!channel || k < channel))
            channel = k;
        if (key == "samplerate") {
            rate = value;
            has_rate = true;
        }
    }
    if (!channel) {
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

    // The channel's chunks, in the order of their numbers, with their sizes
    // from the directory.
    prefix_ = "analog-1-" + std::to_string(channel) + "-";
    zip_int64_t entries = zip_get_num_entries(zip_.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip_.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) continue;
        uint64_t m = chunk_number(st.name, prefix_);
        if (!m) continue;
        if (!(st.valid & ZIP_STAT_SIZE)) {
            error = std::string(bad::unknown) + ": its directory gives no size for " + st.name;
            return false;
        }
        chunks_.push_back(Chunk{m, zip_uint64_t(i), 0, st.size / 4});
    }
    std::sort(chunks_.begin(), chunks_.end(), [](const Chunk& a, const Chunk& b) { return a.number < b.number; });
    std::erase_if(chunks_, [](const Chunk& c) { return c.samples == 0; });
    for (Chunk& c : chunks_) {
        c.first = count_;
        if (__builtin_add_overflow(count_, c.samples, &count_)) {
            error = std::string(bad::unknown) + ": its directory gives more samples than can be counted";
            return false;
        }
    }
    if (count_ == 0) {
        error = bad::no_samples;
        return false;
    }
    return true;
}

bool SessionStream::fail(const std::string& what, std::string& error) {
    std::string why = source_.bytes->fault();
    error = prefix_ + std::to_string(chunks_[chunk_].number) + " " + what +
            (why.empty() ? std::string() : ": " + why);
    member_.reset();
    return false;
}

bool SessionStream::reopen(size_t chunk, std::string& error) {
    chunk_ = chunk;
    at_ = chunks_[chunk].first;
    member_.reset(zip_fopen_index(zip_.get(), chunks_[chunk].index, 0));
    if (!member_) return fail(std::string("cannot be opened: ") + zip_strerror(zip_.get()), error);
    return true;
}

bool SessionStream::read(uint64_t first, std::span<float> out, std::string& error) {
    size_t done = 0;
    while (done < out.size()) {
        uint64_t want = first + done;
        const Chunk& c = chunks_[chunk_];
        // The chunk that holds the sample, unless the open one does at or
        // after where it stands.
        if (!member_ || want < at_ || want >= c.first + c.samples) {
            auto next = std::upper_bound(chunks_.begin(), chunks_.end(), want,
                                         [](uint64_t s, const Chunk& k) { return s < k.first; });
            if (!reopen(size_t(next - chunks_.begin()) - 1, error)) return false;
        }
        const Chunk& k = chunks_[chunk_];
        // Whole floats up to the end of the chunk; those before want are read over.
        uint64_t upto = std::min(k.first + k.samples, first + out.size());
        raw_.resize(size_t(std::min<uint64_t>(upto - at_, 16384)) * 4);
        zip_int64_t n = 0;
        for (size_t got = 0; got < raw_.size(); got += size_t(n)) {
            n = zip_fread(member_.get(), raw_.data() + got, raw_.size() - got);
            if (n < 0) return fail(std::string("cannot be read: ") + zip_file_strerror(member_.get()), error);
            if (n == 0)
                return fail("ends before the " + std::to_string(k.samples * 4) + " bytes its directory gives", error);
        }
        for (size_t b = 0; b < raw_.size(); b += 4, ++at_) {
            if (at_ < want) continue;
            float v = std::bit_cast<float>(uint32_t(raw_[b]) | uint32_t(raw_[b + 1]) << 8 |
                                           uint32_t(raw_[b + 2]) << 16 | uint32_t(raw_[b + 3]) << 24);
            if (!std::isfinite(v)) {
                error = "sample " + std::to_string(at_) + " is not a finite number";
                member_.reset();
                return false;
            }
            out[done++] = v;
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

// A sigrok session (srzip) as a recording: a zip whose "metadata" says, under
// [device 1], the samplerate and the analog channels (analogK=name, K counted
// over all channels from 1), and whose members analog-1-K-1, -2... hold each
// channel's samples as 32-bit little-endian floats.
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

Zip open_zip(Bytes file) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(file.data(), file.size(), 0, &err);
    zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
    if (src && !z) zip_source_free(src);
    zip_error_fini(&err);
    return Zip(z);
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
        return "is larger than " + (limit % (1 << 20) ? std::to_string(limit >> 10) + " KiB" : std::to_string(limit >> 20) + " MiB") +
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

}  // namespace

std::optional<Recording> read_srzip(Bytes file, std::string& error) {
    Zip z = open_zip(file);
    zip_int64_t meta = z ? zip_name_locate(z.get(), "metadata", 0) : -1;
    if (meta < 0) {
        error = std::string(bad::unknown) + (z ? ": a zip file without sigrok's metadata" : ": a damaged zip file");
        return std::nullopt;
    }
    std::vector<uint8_t> text;
    if (!read_member(z.get(), zip_uint64_t(meta), max_metadata, text)) {
        error = std::string(bad::unknown) + ": its metadata " + unreadable(z.get(), zip_uint64_t(meta), max_metadata);
        return std::nullopt;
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
        return std::nullopt;
    }
    Recording rec;
    if (!has_rate || rate.empty()) {
        error = bad::no_rate;
        return std::nullopt;
    }
    if (!parse_samplerate(rate, rec.rate_samples, rec.rate_per_us)) {
        error = std::string(bad::no_rate) + ": samplerate=" + std::string(rate) + " is not a rate";
        return std::nullopt;
    }
    if (rec.rate_samples == 0) {
        error = bad::zero_rate;
        return std::nullopt;
    }

    // The channel's chunks, in the order of their numbers.
    std::string prefix = "analog-1-" + std::to_string(channel) + "-";
    std::vector<std::pair<uint64_t, zip_uint64_t>> chunks;
    zip_int64_t entries = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(z.get(), zip_uint64_t(i), 0);
        uint64_t m = name ? chunk_number(name, prefix) : 0;
        if (m) chunks.emplace_back(m, zip_uint64_t(i));
    }
    std::sort(chunks.begin(), chunks.end());
    std::vector<uint8_t> raw;
    for (auto [m, index] : chunks) {
        if (!read_member(z.get(), index, max_recording_samples * 4, raw)) {
            error = prefix + std::to_string(m) + " cannot be read whole (damaged, or more than " +
                    std::to_string(max_recording_samples) + " samples)";
            return std::nullopt;
        }
        raw.resize(raw.size() / 4 * 4);  // as sigrok reads them: whole floats only
    }
    rec.samples.resize(raw.size() / 4);
    for (size_t n = 0; n < rec.samples.size(); ++n) {
        const uint8_t* b = &raw[n * 4];
        float v = std::bit_cast<float>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                                       uint32_t(b[3]) << 24);
        if (!std::isfinite(v)) {
            error = "sample " + std::to_string(n) + " is not a finite number";
            return std::nullopt;
        }
        rec.samples[n] = v;
    }
    if (rec.samples.empty()) {
        error = bad::no_samples;
        return std::nullopt;
    }
    return rec;
}

}  // namespace velkor::plat

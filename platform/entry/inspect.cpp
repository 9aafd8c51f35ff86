/*
 * Opens a recording through the format table, passes over its samples once and prints its format,
 * rate, length and sample statistics as text. The opened file either holds its samples in memory
 * or streams them from its source, and one small reader hides the difference from the loop.
 * Results go to one stream, progress and errors to the other. A stop request is looked for before
 * a failed read is blamed on the file.
 */
#include "entry/inspect.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <span>
#include <type_traits>
#include <vector>

#include "port/sim/recordfile.h"
#include "stopsignal.h"

namespace velkor::plat {
namespace {

// The shortest form that reads back exactly, but a whole number below 2^53
// written out (a rate of 1000000, not 1e+06), as a person reads it.
template <class T>
std::string number(T v) {
    char buf[64];
    std::to_chars_result r;
    // A NaN fails the first test and an infinity the second, so both take the general form. A
    // float is converted as a float, so 0.1f gives 0.1 and not the longer digits of its double
    // value.
    if constexpr (std::is_floating_point_v<T>) {
        if (v == std::trunc(v) && std::fabs(v) < 9007199254740992.0)
            r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 0);
        else
            r = std::to_chars(buf, buf + sizeof buf, v);
    } else {
        r = std::to_chars(buf, buf + sizeof buf, v);
    }
    // to_chars writes no terminating null, so the end comes from r.ptr.
    return std::string(buf, r.ptr);
}

// The samples of a recording, a block at a time, as the replay reads them.
class Samples {
public:
    explicit Samples(RecordingFile& f) : f_(f) {}
    uint64_t count() const { return f_.held ? f_.held->samples.size() : f_.stream->count(); }
    bool read(uint64_t first, std::span<float> out, std::string& error) {
        if (f_.stream) return f_.stream->read(first, out, error);
        // Nothing is checked here: the caller keeps first + out.size() within count().
        std::copy_n(f_.held->samples.begin() + ptrdiff_t(first), out.size(), out.begin());
        return true;
    }

private:
    RecordingFile& f_;
};

}  // namespace

int inspect_recording(const FormatTable& formats, const std::string& path, std::FILE* out, std::FILE* err) {
    std::string error;
    auto file = open_recording(formats, path, error);
    if (!file) {
        if (int sig = stop_asked()) return 128 + sig;
        std::fprintf(err, "velkor: %s\n", error.c_str());
        return 2;
    }
    Samples samples(*file);
    const uint64_t count = samples.count();
    const uint64_t rate_samples = file->held ? file->held->rate_samples : file->stream->rate_samples();
    const uint64_t rate_per_us = file->held ? file->held->rate_per_us : file->stream->rate_per_us();
    // The rate is a fraction, samples per microseconds: 1 sample in 50 us gives 1 * 1e6 / 50 =
    // 20000 Hz.
    const double rate_hz = double(rate_samples) * 1e6 / double(rate_per_us);

    // One pass in the replay's blocks.
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    auto noted = start;
    // At most 65536 samples at a time: 100000 are read as 65536, then 34464.
    std::vector<float> block(size_t(std::min<uint64_t>(count, 1 << 16)));
    float lo = 0, hi = 0, first = 0, last = 0;
    // Summed in double, since a float total stops growing by 1 at 2^24.
    double sum = 0;
    for (uint64_t at = 0; at < count; at += block.size()) {
        if (int sig = stop_asked()) return 128 + sig;
        std::span<float> some(block.data(), size_t(std::min<uint64_t>(block.size(), count - at)));
        if (!samples.read(at, some, error)) {
            if (int sig = stop_asked()) return 128 + sig;
            std::fprintf(err, "velkor: %s: %s\n", path.c_str(), error.c_str());
            return 2;
        }
        // Seeded from the first sample: starting at 0 would give a wrong minimum for a signal that
        // stays above 0.
        if (at == 0) lo = hi = first = some[0];
        for (float v : some) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            sum += double(v);
        }
        last = some.back();
        if (const auto now = clock::now(); now - noted >= std::chrono::seconds(1)) {
            noted = now;
            std::fprintf(err, "velkor: %s: %s of %s samples read\n", path.c_str(), number(at + some.size()).c_str(),
                         number(count).c_str());
            std::fflush(err);
        }
    }
    const std::string what = file->held ? "format: velkor frame CSV\nchannel: volts" : file->stream->description();
    std::fprintf(out, "%s\nrate_hz: %s\nsamples: %s\nduration_s: %s\nmin: %s\nmax: %s\nmean: %s\nfirst: %s\nlast: %s\n",
                 what.c_str(), number(rate_hz).c_str(), number(count).c_str(),
                 number(double(count) / rate_hz).c_str(), number(lo).c_str(), number(hi).c_str(),
                 number(sum / double(count)).c_str(), number(first).c_str(), number(last).c_str());
    // ferror also catches a write that failed before this last flush.
    if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
    std::fprintf(err, "velkor: --inspect: its output was lost (standard output cannot be written)\n");
    return 1;
}

}  // namespace velkor::plat

// The frequency reading against the generator's true frequency, over many
// passes of the simulated unit's sampling: the figures of the README and of
// the status line's description. For each signal: the share of passes within
// 1 % of the truth, the share that gave no figure ("--"), the largest error
// of those that gave one, and the range of figures, for the crossing counter
// velkor used before (hysteresis of a tenth of the peak-to-peak about the
// mid level) and for the fit it uses now (services/outputs/frequency.h).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "port/sim/waveform.h"
#include "formats/frame.h"
#include "services/outputs/frequency.h"

namespace {

using namespace velkor::plat;

// The crossing counter as velkor had it, for comparison.
std::optional<double> crossings(const double* v, int n, double period_us) {
    double lo = *std::min_element(v, v + n), hi = *std::max_element(v, v + n);
    double mid = (lo + hi) / 2, band = (hi - lo) / 20;
    if (!(hi > lo)) return std::nullopt;
    bool armed = false;
    int count = 0;
    double first = 0, last = 0;
    for (int i = 0; i < n; ++i) {
        if (v[i] < mid - band) {
            armed = true;
        } else if (armed && v[i] >= mid + band) {
            armed = false;
            int k = i - 1;
            while (k > 0 && v[k] >= mid) --k;
            last = k + (mid - v[k]) / (v[k + 1] - v[k]);
            if (count++ == 0) first = last;
        }
    }
    if (count < 2 || !(last > first)) return std::nullopt;
    return (count - 1) / ((last - first) * period_us * 1e-6);
}

struct Tally {
    int within = 0, none = 0, shown = 0;
    double worst = 0, lo = INFINITY, hi = -INFINITY;
    void add(std::optional<double> f, double truth) {
        if (!f) {
            ++none;
            return;
        }
        ++shown;
        double err = std::fabs(*f / truth - 1);
        if (err <= 0.01) ++within;
        worst = std::max(worst, err);
        lo = std::min(lo, *f);
        hi = std::max(hi, *f);
    }
    std::string text(int passes) const {
        char s[160];
        if (!shown) {
            std::snprintf(s, sizeof s, "%5.1f %%  %5.1f %%  %8s  %s", 0.0, 100.0 * none / passes, "-", "-");
            return s;
        }
        std::snprintf(s, sizeof s, "%5.1f %%  %5.1f %%  %7.2f%%  %.2f-%.2f Hz", 100.0 * within / passes,
                      100.0 * none / passes, 100 * worst, lo, hi);
        return s;
    }
};

struct Row {
    const char* name;
    SignalSpec spec;
    int period_us;
};

}  // namespace

int main() {
    constexpr int passes = 1000;
    constexpr double range = 2.4;
    const Row rows[] = {
        {"sine 50 Hz clean", {Wave::Sine, 50, 1, 0, 0}, 100},
        {"sine 50 Hz noise 0.05", {Wave::Sine, 50, 1, 0, 0.05}, 100},
        {"sine 50 Hz noise 0.1", {Wave::Sine, 50, 1, 0, 0.1}, 100},
        {"sine 50 Hz noise 0.2", {Wave::Sine, 50, 1, 0, 0.2}, 100},
        {"sine 50 Hz noise 0.25", {Wave::Sine, 50, 1, 0, 0.25}, 100},
        {"sine 31.25 Hz noise 0.2 (2 periods)", {Wave::Sine, 31.25, 1, 0, 0.2}, 100},
        {"sine 31.25 Hz noise 0.25 (2 periods)", {Wave::Sine, 31.25, 1, 0, 0.25}, 100},
        {"sine 39.0625 Hz noise 0.25 (2.5 periods)", {Wave::Sine, 39.0625, 1, 0, 0.25}, 100},
        {"square 50 Hz", {Wave::Square, 50, 1, 0, 0}, 100},
        {"triangle 50 Hz", {Wave::Triangle, 50, 1, 0, 0}, 100},
        {"sawtooth 50 Hz", {Wave::Sawtooth, 50, 1, 0, 0}, 100},
        {"square 50 Hz noise 0.25", {Wave::Square, 50, 1, 0, 0.25}, 100},
        {"square 16 Hz (1.02 periods)", {Wave::Square, 16, 1, 0, 0}, 100},
        {"square 20 Hz (1.28 periods)", {Wave::Square, 20, 1, 0, 0}, 100},
        {"sawtooth 22 Hz (1.41 periods)", {Wave::Sawtooth, 22, 1, 0, 0}, 100},
        {"sawtooth 25 Hz (1.6 periods), noise 0.25", {Wave::Sawtooth, 25, 1, 0, 0.25}, 100},
        {"sine 16 Hz (1.02 periods)", {Wave::Sine, 16, 1, 0, 0}, 100},
        {"sine 10 Hz (0.64 period)", {Wave::Sine, 10, 1, 0, 0}, 100},
        {"noise only", {Wave::Dc, 50, 1, 0, 0.25}, 100},
    };
    std::printf("%d passes each, 640 samples on the %.1f V range; within 1 %% / no figure / worst / range\n\n",
                passes, range);
    std::printf("%-42s %-48s %s\n", "signal", "crossings (before)", "fit (now)");
    for (const Row& r : rows) {
        Tally before, now;
        for (int p = 0; p < passes; ++p) {
            // Each pass starts at another time, as the unit is armed.
            const uint64_t t0 = 1000003ull * uint64_t(p) + 7919ull * uint64_t(p * p % 1000);
            uint8_t codes[FrameColumns::count];
            for (int i = 0; i < FrameColumns::count; ++i)
                codes[i] = adcode(volts_at(r.spec, t0 + uint64_t(i) * uint64_t(r.period_us)), range);
            FrameColumns cols{codes, 0, r.period_us, float(range)};
            double v[FrameColumns::count];
            for (int i = 0; i < FrameColumns::count; ++i) v[i] = cols.volts(i);
            before.add(crossings(v, FrameColumns::count, r.period_us), r.spec.freq_hz);
            now.add(frequency(v, FrameColumns::count, r.period_us), r.spec.freq_hz);
        }
        std::printf("%-42s %-48s %s\n", r.name, before.text(passes).c_str(), now.text(passes).c_str());
    }
    return 0;
}

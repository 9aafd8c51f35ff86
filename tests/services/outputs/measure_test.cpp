/*
 * Runs the oscilloscope screen on a simulated unit fed a known signal, then checks the figures
 * that come out. In the first test one run leaves a row in measurements.csv and a frame's CSV; the
 * row is held against gnuplot's statistics of that frame and the generator's frequency, and the
 * status readout against the row. The second test saves nothing and checks the frequency in the
 * readouts collected over a run with noise. Presenter, signal and save directory are set before
 * run_scope, and the results are read once it has returned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "screens/scope_rig.h"
#include "support/pngread.h"
#include "support/readouts.h"
#include "support/referee.h"

namespace velkor::test {
namespace {

using plat::RangeSwitch;
using plat::SignalSpec;
using plat::Wave;

// Sees every status readout the program would show.
class Watching : public plat::HeadlessPresenter {
public:
    void present(const plat::Pc& pc, const plat::Run& run) override {
        HeadlessPresenter::present(pc, run);
        // An empty readout must not replace the last figures: the session's readout is empty again
        // once the scope has ended, and the test reads this string after that.
        if (!run.status.readout.empty()) last = run.status.readout;
    }
    std::string last;
};

// Fields stand in the column order of measurements.csv. The frequency stays text because it is
// empty for a flat trace, where stod would throw.
struct Row {
    int frame = 0, period_us = 0;
    std::string time;
    double range = 0, min = 0, max = 0, vpp = 0, mean = 0, rms = 0;
    std::string freq;
};

// Needs a line that is not empty, since it looks at the last character. A wrong number of fields
// returns false and leaves the row untouched; a field that is no number throws from stoi or stod.
bool parse_row(const std::string& line, Row& r) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string x; std::getline(s, x, ',');) f.push_back(x);
    // getline yields nothing after a final comma, so a row without a frequency splits into nine
    // pieces; the empty tenth is added here.
    if (line.back() == ',') f.push_back("");
    if (f.size() != 10) return false;
    r.frame = std::stoi(f[0]);
    r.time = f[1];
    r.period_us = std::stoi(f[2]);
    r.range = std::stod(f[3]);
    r.min = std::stod(f[4]);
    r.max = std::stod(f[5]);
    r.vpp = std::stod(f[6]);
    r.mean = std::stod(f[7]);
    r.rms = std::stod(f[8]);
    r.freq = f[9];
    return true;
}

struct Signal {
    const char* name;
    SignalSpec spec;
    RangeSwitch range;
};

class Measured : public testing::TestWithParam<Signal> {};

// The measurements of a saved frame against gnuplot's stats of the frame's
// own CSV, and the frequency against the generator's; the status line shows
// the same numbers.
TEST_P(Measured, AgreeWithGnuplotAndTheGenerator) {
    const Signal& c = GetParam();
    TempDir d;
    ScreenRig r;
    Watching watch;
    r.h.session.presenter = &watch;
    r.unit.set_signal(c.spec);
    r.unit.set_range(c.range);
    r.h.session.outputs.save_dir = d.path();
    r.key_after_pass(2);
    EXPECT_EQ(r.run_scope(), 0);

    auto lines = read_lines(d.file("measurements.csv"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "frame,time,period_us,range_v,min_v,max_v,vpp_v,mean_v,rms_v,freq_hz");
    Row row;
    ASSERT_TRUE(parse_row(lines[1], row)) << lines[1];
    EXPECT_EQ(row.frame, 1);
    EXPECT_EQ(row.period_us, 100);
    EXPECT_DOUBLE_EQ(row.range, plat::full_scale(c.range));
    // ISO 8601 with milliseconds and the offset: 2024-05-01T14:03:07.123+02:00
    int y, mo, dd, hh, mi, ss, ms, oh, om;
    char sign;
    EXPECT_EQ(std::sscanf(row.time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c%2d:%2d", &y, &mo, &dd, &hh, &mi, &ss, &ms,
                          &sign, &oh, &om),
              10)
        << row.time;
    // The scan alone would accept fewer digits in a field and text after the offset; the exact
    // length rules out both.
    EXPECT_EQ(row.time.size(), 29u) << row.time;

    Stats st;
    ASSERT_TRUE(gnuplot_stats(d.file("scope-0001.csv"), 4, st)) << st.said;
    ASSERT_EQ(st.records, 640);
    EXPECT_NEAR(row.min, st.min, 1e-4);
    EXPECT_NEAR(row.max, st.max, 1e-4);
    EXPECT_NEAR(row.vpp, st.max - st.min, 1e-4);
    EXPECT_NEAR(row.mean, st.mean, 1e-4);
    // The root of the mean square, with the offset left in: a steady 0.5 V gives about 0.5, not 0.
    EXPECT_NEAR(row.rms, std::sqrt(st.sumsq / double(st.records)), 1e-4);

    double f = 0;
    // The Dc case has a generator frequency of 0, so it must not reach the division by it in the
    // other branch.
    if (c.spec.kind == Wave::Dc) {
        EXPECT_EQ(row.freq, "") << "flat: no frequency";
        EXPECT_EQ(watch.last.rfind("f -- Hz", 0), 0u) << watch.last;
    } else {
        ASSERT_FALSE(row.freq.empty());
        f = std::stod(row.freq);
        // Within one sample period over the whole periods of the frame.
        const double ts = 100e-6;
        // A frame lasts 64 ms, so 200 Hz gives 12.8 periods, cut to 12. Whatever the phase, 12
        // rising crossings are sure to be there, and they span 11 periods. Those 11 periods, 55
        // ms, may be off by 0.1 ms, which lets through about 199.64 to 200.36 Hz.
        int cycles = int(640 * ts * c.spec.freq_hz) - 1;
        EXPECT_LE(std::fabs(cycles / f - cycles / c.spec.freq_hz), ts) << "f " << f;
    }

    // What the status line showed last is this frame, to its two decimals.
    double sf = 0, svpp = 0, smean = 0, srms = 0;
    char fstr[16] = {};
    const char* shown = "f %15s Hz  Vpp %lf V  mean %lf V  rms %lf V";
    // The frequency is scanned as text so that "--" counts as a field too; 15 characters and the
    // terminator fill the buffer.
    ASSERT_EQ(std::sscanf(watch.last.c_str(), shown, fstr, &svpp, &smean, &srms), 4) << watch.last;
    if (c.spec.kind != Wave::Dc) {
        sf = std::atof(fstr);
        // Rounding to two decimals moves a figure by up to 0.005; the extra 0.0001 is slack for
        // the row's own rounding.
        EXPECT_NEAR(sf, f, 0.0051) << watch.last;
    }
    EXPECT_NEAR(svpp, row.vpp, 0.0051) << watch.last;
    EXPECT_NEAR(smean, row.mean, 0.0051) << watch.last;
    EXPECT_NEAR(srms, row.rms, 0.0051) << watch.last;
    EXPECT_EQ(r.h.session.status.readout, "") << "gone with the scope";
}

// Leaves the noise at the spec's default; noisy() sets it on top of this.
SignalSpec measured_wave(Wave kind, double freq, double amp, double offset = 0) {
    SignalSpec s;
    s.kind = kind;
    s.freq_hz = freq;
    s.amp_v = amp;
    s.offset_v = offset;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Scope, Measured,
                         testing::Values(Signal{"Sine200Hz", measured_wave(Wave::Sine, 200, 1), RangeSwitch::V2_4},
                                         Signal{"Square150Hz", measured_wave(Wave::Square, 150, 0.8), RangeSwitch::V2_4},
                                         Signal{"Triangle120HzOffset", measured_wave(Wave::Triangle, 120, 1.5, 0.2),
                                                RangeSwitch::V6},
                                         Signal{"Sine50HzOn12V", measured_wave(Wave::Sine, 50, 4), RangeSwitch::V12},
                                         Signal{"Dc", measured_wave(Wave::Dc, 0, 0, 0.5), RangeSwitch::V2_4}),
                         [](const auto& i) { return std::string(i.param.name); });

struct Noisy {
    const char* name;
    SignalSpec spec;
    // With 0.02, a 200 Hz signal may read 196 to 204 Hz.
    double tolerance;  // of the frequency, as a share of the truth
};

class NoisyTrace : public testing::TestWithParam<Noisy> {};

// A noisy trace crosses its mid level many times near each true crossing:
// the frequency of every pass still comes out near the generator's.
TEST_P(NoisyTrace, ShowsTheSignalsFrequency) {
    const Noisy& c = GetParam();
    ScreenRig r;
    Readouts watch;
    r.h.session.presenter = &watch;
    r.unit.set_signal(c.spec);
    r.key_after_pass(12);
    EXPECT_EQ(r.run_scope(), 0);
    // Stops here on too few readouts, as the loop below would pass without checking anything if
    // there were none.
    ASSERT_GE(watch.shown.size(), 8u) << "a readout a pass";
    for (const std::string& s : watch.shown) {
        double f = 0;
        // "f -- Hz" does not scan as a number, so a pass that shows no frequency fails the test as
        // well.
        ASSERT_EQ(std::sscanf(s.c_str(), "f %lf Hz", &f), 1) << s;
        EXPECT_NEAR(f, c.spec.freq_hz, c.tolerance * c.spec.freq_hz) << s;
    }
}

SignalSpec noisy(Wave kind, double freq, double amp, double noise) {
    SignalSpec s = measured_wave(kind, freq, amp);
    s.noise_v = noise;
    return s;
}

INSTANTIATE_TEST_SUITE_P(Scope, NoisyTrace,
                         testing::Values(Noisy{"Sine200HzNoise0_1", noisy(Wave::Sine, 200, 1, 0.1), 0.02},
                                         Noisy{"Sine50HzNoise0_05", noisy(Wave::Sine, 50, 1, 0.05), 0.02},
                                         Noisy{"Sine500HzNoise0_1", noisy(Wave::Sine, 500, 1, 0.1), 0.02},
                                         Noisy{"Sine1000HzNoise0_1", noisy(Wave::Sine, 1000, 1, 0.1), 0.02},
                                         Noisy{"Triangle120HzNoise0_05", noisy(Wave::Triangle, 120, 1, 0.05), 0.02},
                                         Noisy{"Sawtooth100HzNoise0_05", noisy(Wave::Sawtooth, 100, 1, 0.05), 0.02},
                                         Noisy{"Square150HzNoise0_2", noisy(Wave::Square, 150, 0.8, 0.2), 0.02}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test

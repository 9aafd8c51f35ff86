// The frequency on the status line against the generator's true frequency,
// pass after pass of the oscilloscope screen on the simulated unit: within
// 1 % where the trace allows it, "--" where it does not, never a wrong figure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "screens/scope_rig.h"
#include "services/outputs/frequency.h"

namespace velkor::test {
namespace {

using plat::SignalSpec;
using plat::Wave;

// Every pass's frequency as the status line gave it ("--" as NaN).
class Readings : public plat::HeadlessPresenter {
public:
    void present(const plat::Pc& pc, const plat::Run& run) override {
        HeadlessPresenter::present(pc, run);
        const std::string& r = run.status.readout;
        if (r.empty() || r == last_) return;
        last_ = r;
        if (r.rfind("f ", 0) != 0) return;
        figures.push_back(r.rfind("f -- Hz", 0) == 0 ? NAN : std::atof(r.c_str() + 2));
    }
    std::vector<double> figures;

private:
    std::string last_;
};

// Every pass's frequency through the real screen on the simulated unit.
std::vector<double> figures_of(const SignalSpec& spec, int passes) {
    ScreenRig r;
    Readings seen;
    r.h.session.presenter = &seen;
    r.unit.set_signal(spec);
    r.key_after_pass(passes);
    EXPECT_EQ(r.run_scope(), 0);
    return seen.figures;
}

struct FreqCase {
    const char* name;
    SignalSpec spec;
    double least_shown;  // share of passes with a figure (0: "--" on every pass)
};

void PrintTo(const FreqCase& c, std::ostream* os) { *os << c.name; }

class Frequency : public testing::TestWithParam<FreqCase> {};

TEST_P(Frequency, WithinOnePercentOfTheGeneratorOrNone) {
    const FreqCase& c = GetParam();
    constexpr int passes = 60;
    const std::vector<double> figures = figures_of(c.spec, passes);
    // Each pass a new trace (a new phase, new noise), but a flat one.
    const bool flat = c.spec.kind == Wave::Dc && c.spec.noise_v == 0;
    ASSERT_GE(figures.size(), flat ? 1u : size_t(passes) / 2);
    size_t shown = 0;
    for (double f : figures) {
        if (std::isnan(f)) continue;
        ++shown;
        EXPECT_GT(c.least_shown, 0) << f << " Hz where the trace allows none";
        EXPECT_NEAR(f, c.spec.freq_hz, 0.01 * c.spec.freq_hz);
    }
    EXPECT_GE(double(shown), c.least_shown * double(figures.size())) << shown << " of " << figures.size();
}

SignalSpec wave(Wave kind, double freq, double noise = 0, double amp = 1) { return {kind, freq, amp, 0, noise}; }

// 640 samples of 100 us: 50 Hz is 3.2 periods on screen, 31.25 Hz two, 10 Hz
// less than one, 16 Hz one, 20 Hz 1.28.
INSTANTIATE_TEST_SUITE_P(
    Status, Frequency,
    testing::Values(FreqCase{"sine_clean", wave(Wave::Sine, 50), 1},
                    FreqCase{"sine_noise_0_05", wave(Wave::Sine, 50, 0.05), 1},
                    FreqCase{"sine_noise_0_1", wave(Wave::Sine, 50, 0.1), 1},
                    FreqCase{"sine_noise_0_2", wave(Wave::Sine, 50, 0.2), 0.9},
                    FreqCase{"sine_noise_0_25", wave(Wave::Sine, 50, 0.25), 0.5},
                    FreqCase{"sine_two_periods_noise_0_1", wave(Wave::Sine, 31.25, 0.1), 1},
                    FreqCase{"sine_one_period_clean", wave(Wave::Sine, 16), 1},
                    FreqCase{"square", wave(Wave::Square, 50), 1},
                    FreqCase{"square_noise_0_25", wave(Wave::Square, 50, 0.25), 0.8},
                    FreqCase{"triangle", wave(Wave::Triangle, 50), 1},
                    FreqCase{"sawtooth", wave(Wave::Sawtooth, 50), 0.6},
                    FreqCase{"sine_300_hz", wave(Wave::Sine, 300, 0.1), 1},
                    // A wave with harmonics over little more than a period:
                    // its shape trades against its frequency.
                    FreqCase{"square_one_period", wave(Wave::Square, 16), 0},
                    FreqCase{"square_1_28_periods", wave(Wave::Square, 20), 0},
                    FreqCase{"sawtooth_1_4_periods", wave(Wave::Sawtooth, 22), 0},
                    FreqCase{"less_than_a_period", wave(Wave::Sine, 10), 0},
                    FreqCase{"noise_alone", wave(Wave::Dc, 50, 0.25), 0},
                    FreqCase{"flat", wave(Wave::Dc, 50), 0}),
    [](const testing::TestParamInfo<FreqCase>& i) { return std::string(i.param.name); });

// Over every kind, noise up to half the amplitude and frequencies from less
// than a period on screen to the sampling's Nyquist: a figure shown is within
// 1 % of the generator's, wherever it is shown, and where five periods or more
// stand on screen (and well below Nyquist) most passes show one.
struct Sweep {
    Wave kind;
    double noise;
};

void PrintTo(const Sweep& c, std::ostream* os) { *os << int(c.kind) << " noise " << c.noise; }

class FrequencySweep : public testing::TestWithParam<Sweep> {};

TEST_P(FrequencySweep, EveryFigureWithinOnePercentAndMostShownOverEnoughPeriods) {
    constexpr int passes = 6;
    const double screen_s = 640 * 100e-6;
    int many = 0, many_shown = 0;
    for (double hz : {10.0, 13.0, 16.0, 18.0, 20.0, 22.0, 25.0, 28.0, 31.25, 40.0, 50.0, 63.0, 80.0, 125.0, 200.0,
                      315.0, 500.0, 800.0, 1250.0, 2000.0, 3150.0, 4000.0, 4500.0, 5000.0}) {
        const std::vector<double> figures = figures_of(wave(GetParam().kind, hz, GetParam().noise), passes);
        const bool enough = hz * screen_s >= 5 && hz <= 4000;
        for (double f : figures) {
            if (enough) ++many;
            if (std::isnan(f)) continue;
            if (enough) ++many_shown;
            EXPECT_NEAR(f, hz, 0.01 * hz) << hz * screen_s << " periods on screen";
        }
    }
    ASSERT_GT(many, 0);
    EXPECT_GE(many_shown, many * 6 / 10) << many_shown << " of " << many << " passes over five periods or more";
}

std::vector<Sweep> every_kind_and_noise() {
    std::vector<Sweep> all;
    for (Wave k : {Wave::Sine, Wave::Square, Wave::Triangle, Wave::Sawtooth})
        for (double n : {0.0, 0.05, 0.1, 0.25, 0.5}) all.push_back({k, n});
    return all;
}

std::string sweep_name(const testing::TestParamInfo<Sweep>& i) {
    const char* const names[] = {"sine", "square", "triangle", "sawtooth"};
    return std::string(names[int(i.param.kind)]) + "_noise_" + std::to_string(int(i.param.noise * 100));
}

INSTANTIATE_TEST_SUITE_P(Status, FrequencySweep, testing::ValuesIn(every_kind_and_noise()), sweep_name);

// At two periods with noise of a quarter of the amplitude the figure's own
// spread (the Cramer-Rao bound, about 0.38 %) leaves 1 % less than three of
// them: the fit says "--" there rather than risk a wrong figure, and says so
// of itself.
TEST(Frequency, TheFitKnowsHowFarItCanBeTrusted) {
    const SignalSpec spec = wave(Wave::Sine, 31.25, 0.25);
    for (uint64_t t0 : {0ull, 123457ull, 999331ull}) {
        double v[640];
        for (int i = 0; i < 640; ++i)
            v[i] = (plat::adcode(plat::volts_at(spec, t0 + uint64_t(i) * 100), 2.4) - 127) * 2.4 / 128;
        auto fit = plat::fit_frequency(v, 640, 100);
        ASSERT_TRUE(fit);
        EXPECT_NEAR(fit->cycles, 2.0, 0.05);
        EXPECT_NEAR(fit->relative_sd, 0.0038, 0.0006) << "the bound for this trace";
        EXPECT_NEAR(fit->hz, 31.25, 31.25 * 5 * fit->relative_sd);
        EXPECT_FALSE(plat::frequency(v, 640, 100)) << "1 % is less than three of its spread";
    }
}

}  // namespace
}  // namespace velkor::test

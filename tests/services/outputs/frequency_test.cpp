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

struct FreqCase {
    const char* name;
    SignalSpec spec;
    bool figure;  // a figure on every pass (else "--" on every pass)
};

void PrintTo(const FreqCase& c, std::ostream* os) { *os << c.name; }

class Frequency : public testing::TestWithParam<FreqCase> {};

TEST_P(Frequency, WithinOnePercentOfTheGeneratorOrNone) {
    const FreqCase& c = GetParam();
    constexpr int passes = 60;
    ScreenRig r;
    Readings seen;
    r.h.session.presenter = &seen;
    r.unit.set_signal(c.spec);
    r.key_after_pass(passes);
    EXPECT_EQ(r.run_scope(), 0);
    // Each pass a new trace (a new phase, new noise), but a flat one.
    const bool flat = c.spec.kind == Wave::Dc && c.spec.noise_v == 0;
    ASSERT_GE(seen.figures.size(), flat ? 1u : size_t(passes) / 2);
    for (double f : seen.figures) {
        if (!c.figure) {
            EXPECT_TRUE(std::isnan(f)) << f << " Hz where the trace allows none";
            continue;
        }
        ASSERT_FALSE(std::isnan(f)) << "--";
        EXPECT_NEAR(f, c.spec.freq_hz, 0.01 * c.spec.freq_hz);
    }
}

SignalSpec wave(Wave kind, double freq, double noise = 0, double amp = 1) { return {kind, freq, amp, 0, noise}; }

// 640 samples of 100 us: 50 Hz is 3.2 periods on screen, 31.25 Hz two, 10 Hz
// less than one.
INSTANTIATE_TEST_SUITE_P(
    Status, Frequency,
    testing::Values(FreqCase{"sine_clean", wave(Wave::Sine, 50), true},
                    FreqCase{"sine_noise_0_05", wave(Wave::Sine, 50, 0.05), true},
                    FreqCase{"sine_noise_0_1", wave(Wave::Sine, 50, 0.1), true},
                    FreqCase{"sine_noise_0_2", wave(Wave::Sine, 50, 0.2), true},
                    FreqCase{"sine_noise_0_25", wave(Wave::Sine, 50, 0.25), true},
                    FreqCase{"sine_two_periods_noise_0_2", wave(Wave::Sine, 31.25, 0.2), true},
                    FreqCase{"square", wave(Wave::Square, 50), true},
                    FreqCase{"square_noise_0_25", wave(Wave::Square, 50, 0.25), true},
                    FreqCase{"triangle", wave(Wave::Triangle, 50), true},
                    FreqCase{"sawtooth", wave(Wave::Sawtooth, 50), true},
                    FreqCase{"sine_300_hz", wave(Wave::Sine, 300, 0.1), true},
                    FreqCase{"less_than_a_period", wave(Wave::Sine, 10), false},
                    FreqCase{"noise_alone", wave(Wave::Dc, 50, 0.25), false},
                    FreqCase{"flat", wave(Wave::Dc, 50), false}),
    [](const testing::TestParamInfo<FreqCase>& i) { return std::string(i.param.name); });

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

/*
 * Checks the simulated unit's input from both ends: the voltage a signal has at a time and the
 * code it converts to, and the option text that describes the signal. The waveform tests fill a
 * SignalSpec by hand and ask volts_at for single instants, so they don't depend on the parser. The
 * option tests compare the parsed fields, or the exact error line, and never sample a signal. A
 * recording's options are checked here only as text, without opening its file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "port/sim/signalparse.h"
#include "port/sim/simfactory.h"
#include "port/sim/waveform.h"
#include "support/names.h"

namespace velkor::plat {
namespace {

// The scale is the voltage at the top of the range, and the cases fit 127 + 128 x volts / scale:
// 1.2 V at 2.4 gives 127 + 64 = 191.
struct CodeCase {
    double volts;
    double scale;
    int code;
};

class AdCode : public testing::TestWithParam<CodeCase> {};

TEST_P(AdCode, RoundsAndClamps) { EXPECT_EQ(adcode(GetParam().volts, GetParam().scale), GetParam().code); }

// One code at 2.4 V is 0.01875 V, so the step from 127 to 128 lies at half of that, 0.009375 V,
// between 0.0093 and 0.0095. At -2.4 V the sum is -1, which clamps to 0; 50 V on the 6 V range
// clamps to 255.
INSTANTIATE_TEST_SUITE_P(Sim, AdCode,
                         testing::Values(CodeCase{0.0, 2.4, 127}, CodeCase{2.4, 2.4, 255}, CodeCase{-2.4, 2.4, 0},
                                         CodeCase{1.2, 2.4, 191}, CodeCase{-1.2, 2.4, 63}, CodeCase{6.0, 12.0, 191},
                                         CodeCase{0.0093, 2.4, 127}, CodeCase{0.0095, 2.4, 128},
                                         CodeCase{50.0, 6.0, 255}, CodeCase{-50.0, 6.0, 0}),
                         [](const auto& i) {
                             return "volts_" + test::number_name(i.param.volts) + "_scale_" +
                                    test::number_name(i.param.scale);
                         });

struct WaveCase {
    Wave kind;
    double phase;  // of a 100 Hz wave: 10,000 us per cycle
    double volts;  // amp 2, offset 0.5
};

class WaveShape : public testing::TestWithParam<WaveCase> {};

// The phase becomes a time in whole microseconds: 0.25 of a cycle is 2500 us.
TEST_P(WaveShape, HasItsValueAtAPhase) {
    SignalSpec s;
    s.kind = GetParam().kind;
    s.freq_hz = 100;
    s.amp_v = 2.0;
    s.offset_v = 0.5;
    EXPECT_NEAR(volts_at(s, uint64_t(GetParam().phase * 10000.0)), GetParam().volts, 1e-9);
}

// With amplitude 2 and offset 0.5 the levels run from -1.5 to 2.5. The triangle and the sawtooth
// start at the bottom, the sine at the offset. Phase 1.25 is a quarter into the second cycle, so
// the sawtooth gives -1.5 + 0.25 x 4 = -0.5. Dc ignores the amplitude.
INSTANTIATE_TEST_SUITE_P(
    Sim, WaveShape,
    testing::Values(WaveCase{Wave::Sine, 0.0, 0.5}, WaveCase{Wave::Sine, 0.25, 2.5}, WaveCase{Wave::Sine, 0.75, -1.5},
                    WaveCase{Wave::Square, 0.1, 2.5}, WaveCase{Wave::Square, 0.6, -1.5},
                    WaveCase{Wave::Triangle, 0.0, -1.5}, WaveCase{Wave::Triangle, 0.25, 0.5},
                    WaveCase{Wave::Triangle, 0.5, 2.5}, WaveCase{Wave::Triangle, 0.75, 0.5},
                    WaveCase{Wave::Sawtooth, 0.0, -1.5}, WaveCase{Wave::Sawtooth, 0.5, 0.5},
                    WaveCase{Wave::Sawtooth, 1.25, -0.5}, WaveCase{Wave::Dc, 0.3, 0.5}),
    ([](const auto& i) {  // in parentheses: the macro splits at the list's commas
        // Indexed by the enum's value, so the names must stand in the order of Wave.
        const char* kinds[] = {"sine", "square", "triangle", "sawtooth", "dc", "noise"};
        return kinds[int(i.param.kind)] + ("_at_" + test::number_name(i.param.phase));
    }));

// A square wave whose half period is a whole number of sample periods,
// sampled from any moment (on its edges too, hours into a run): its level
// changes every half period exactly, so a frame triggered on it is the same
// whenever the capture was armed.
struct EdgeCase {
    double freq_hz;
    uint64_t period_us;
};

class SquareEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(SquareEdges, FallEveryHalfPeriodWhereverTheSamplesFall) {
    SignalSpec s;
    s.kind = Wave::Square;
    s.freq_hz = GetParam().freq_hz;
    const uint64_t p = GetParam().period_us;
    // Half a period counted in samples: 50 Hz at 100 us gives 10,000 / 100 = 100. A new case must
    // divide evenly here, or the distance between changes would not be constant.
    const auto half = uint64_t(1e6 / s.freq_hz / 2.0) / p;
    // From the start, after one hour and after one week, where a rounding error that grows with
    // time would move an edge.
    for (uint64_t start : {uint64_t(0), uint64_t(3'600'000'000), uint64_t(604'800'000'000)}) {
        // Arms at steps of about a quarter of a sample period through one whole cycle, so samples
        // fall on the edges as well as between them.
        for (uint64_t arm = start; arm < start + 2 * half * p; arm += p / 4) {
            uint64_t last_change = 0;
            for (uint64_t n = 1; n < 1024; ++n) {
                if ((volts_at(s, arm + n * p) > 0) == (volts_at(s, arm + (n - 1) * p) > 0)) continue;
                // The first change only sets the starting point, because the capture may begin
                // anywhere within a half period. Zero can stand for "none yet" since n starts at
                // 1.
                if (last_change) {
                    ASSERT_EQ(n - last_change, half) << "armed at " << arm << " us";
                }
                last_change = n;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sim, SquareEdges,
                         testing::Values(EdgeCase{50, 100}, EdgeCase{100, 100}, EdgeCase{125, 200},
                                         EdgeCase{1000, 100}, EdgeCase{50, 250}, EdgeCase{200, 125}),
                         [](const auto& i) {
                             return test::number_name(i.param.freq_hz) + "_hz_at_" +
                                    std::to_string(i.param.period_us) + "_us";
                         });

// For the noise wave the amplitude is a peak that is never passed; for noise added to another
// wave, noise_v is the root mean square.
TEST(Noise, StaysRepeatableWithItsLevel) {
    SignalSpec s;
    s.kind = Wave::Noise;
    s.amp_v = 0.5;
    double lo = 1e9, hi = -1e9;
    for (uint64_t t = 0; t < 20000; ++t) {
        double v = volts_at(s, t);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        // Asking twice for the same instant must give the same voltage, so noise may not depend on
        // how often it was asked for.
        ASSERT_EQ(v, volts_at(s, t));
    }
    EXPECT_GE(lo, -0.5);
    EXPECT_LE(hi, 0.5);
    // The bounds above would also hold for a flat line; these two require the noise to come close
    // to both peaks.
    EXPECT_LT(lo, -0.45);
    EXPECT_GT(hi, 0.45);

    SignalSpec dc;
    dc.kind = Wave::Dc;
    dc.offset_v = 1.0;
    dc.noise_v = 0.1;
    double sum = 0, sq = 0;
    const int n = 20000;
    for (int t = 0; t < n; ++t) {
        double e = volts_at(dc, uint64_t(t)) - 1.0;
        sum += e;
        sq += e * e;
    }
    // The mean of 20,000 independent values of 0.1 V rms strays by about 0.1 / 141 = 0.0007 V, so
    // 0.005 leaves ample room.
    EXPECT_NEAR(sum / n, 0.0, 0.005);
    EXPECT_NEAR(std::sqrt(sq / n), 0.1, 0.005);
}

TEST(SignalOption, DefaultsGiveAClearSlowTrace) {
    std::string error;
    // An empty text is valid and gives the defaults, for the signal and for the range alike.
    auto s = parse_signal("", error);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, Wave::Sine);
    EXPECT_EQ(s->freq_hz, 50.0);
    EXPECT_EQ(s->amp_v, 1.0);
    EXPECT_EQ(*parse_range("", error), RangeSwitch::V2_4);
}

TEST(SignalOption, ReadsEveryKey) {
    std::string error;
    auto s = parse_signal("square,freq=1250.5,amp=0.75,offset=-0.25,noise=0.02", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->kind, Wave::Square);
    EXPECT_EQ(s->freq_hz, 1250.5);
    EXPECT_EQ(s->amp_v, 0.75);
    EXPECT_EQ(s->offset_v, -0.25);
    EXPECT_EQ(s->noise_v, 0.02);
    // A kind may stand alone or be followed by keys. The first entry spells out std::pair so that
    // the type of the list can be deduced.
    for (auto [text, kind] : {std::pair{"sine", Wave::Sine}, {"triangle", Wave::Triangle},
                              {"sawtooth", Wave::Sawtooth}, {"dc,offset=2", Wave::Dc}, {"noise", Wave::Noise}}) {
        auto k = parse_signal(text, error);
        ASSERT_TRUE(k) << text;
        EXPECT_EQ(k->kind, kind) << text;
    }
    EXPECT_EQ(*parse_range("12", error), RangeSwitch::V12);
    EXPECT_EQ(*parse_range("6", error), RangeSwitch::V6);
}

struct BadCase {
    const char* signal;
    const char* range;
    const char* error;
};

class BadOption : public testing::TestWithParam<BadCase> {};

TEST_P(BadOption, GivesOneLineNamingIt) {
    std::string error;
    auto input = parse_input(GetParam().signal, error);
    // The range is parsed only once the signal has passed, so a signal's error is not overwritten
    // by a second one.
    auto range = input ? parse_range(GetParam().range, error) : std::nullopt;
    EXPECT_FALSE(input && range);
    EXPECT_EQ(error, GetParam().error);
}

// In "sine," the comma promises a key, so the empty text after it is reported as one. The last
// case gets past its signal and fails at the range, though x.wav is never opened.
INSTANTIATE_TEST_SUITE_P(
    Sim, BadOption,
    testing::Values(
        BadCase{"wobble", "", "bad --signal kind: 'wobble' (sine, square, triangle, sawtooth, dc, noise or file=PATH)"},
        BadCase{"sine,pitch=3", "", "bad --signal key: 'pitch=3' (freq=HZ, amp=V, offset=V or noise=V)"},
        BadCase{"sine,freq", "", "bad --signal key: 'freq' (freq=HZ, amp=V, offset=V or noise=V)"},
        BadCase{"sine,", "", "bad --signal key: '' (freq=HZ, amp=V, offset=V or noise=V)"},
        BadCase{"sine,freq=fast", "", "bad --signal number for freq: 'fast'"},
        BadCase{"sine,amp=1V", "", "bad --signal number for amp: '1V'"},
        BadCase{"sine,amp=-1", "", "bad --signal number for amp: '-1'"},
        BadCase{"sine,noise=", "", "bad --signal number for noise: ''"},
        BadCase{"sine,freq=inf", "", "bad --signal number for freq: 'inf'"},
        BadCase{"", "5", "bad value for --range: 5 (12, 6 or 2.4)"},
        // A recording's keys are checked with no file read (there is none).
        BadCase{"file=", "", "bad --signal file: no path after file="},
        BadCase{"file=,loop=1", "", "bad --signal file: no path after file="},
        BadCase{"file=x.wav,loop=2", "", "bad --signal value for loop: '2' (0 or 1)"},
        BadCase{"file=x.wav,loop", "", "bad --signal key: 'loop' (loop=0|1, amp=V or offset=V)"},
        BadCase{"file=x.wav,freq=50", "", "bad --signal key: 'freq=50' (loop=0|1, amp=V or offset=V)"},
        BadCase{"file=x.wav,amp=-2", "", "bad --signal number for amp: '-2'"},
        BadCase{"file=x.wav,offset=up", "", "bad --signal number for offset: 'up'"},
        BadCase{"file=x.wav", "24", "bad value for --range: 24 (12, 6 or 2.4)"}),
    [](const auto& i) {
        // An empty signal or range is left out of the name, so the case with only a range starts
        // with "range_". The names must differ from each other, as gtest refuses duplicates.
        std::string name = *i.param.signal ? "signal_" + test::case_name(i.param.signal) : "";
        if (*i.param.range) name += (name.empty() ? "range_" : "_range_") + test::case_name(i.param.range);
        return name;
    });

}  // namespace
}  // namespace velkor::plat

/*
 * Drives the oscilloscope screen through whole visits on the simulated unit and checks what it
 * drew, how many captures and samples it asked for, and which keys it used up. A test feeds codes
 * or a signal, sets the program's globals (smode, triglevel, trigpos), hooks actions to the n-th
 * capture or range query, and then calls run_scope(). Afterwards it reads the trace from buf and
 * the pixels from the framebuffer, which outlive the screen. The parameterized suites vary the
 * trigger level, the trigger position and the way the unit fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/font8x8.h"
#include "keyboard/keywords.h"
#include "scope_rig.h"
#include "support/names.h"

namespace velkor::test {
namespace {

namespace key = plat::key;
using Texts = std::vector<std::pair<std::pair<int, int>, std::string>>;

// A division is 40 columns of 100 us, which makes 4 ms, and 16 rows of two codes each, which makes
// 32 * 2.4 / 128 = 0.60 V.
constexpr const char* line2_cont = "MODE cont  X:  4.000 ms/div  Y:  0.60 V/div";

// Flattens the framebuffer's text records into pairs that compare with ==, keeping their order, so
// an extra or repeated text fails a test as well as a wrong one.
Texts texts(const plat::Framebuffer& fb) {
    Texts t;
    for (const auto& x : fb.texts()) t.push_back({{x.x, x.y}, x.text});
    return t;
}

// The pixels a text leaves, drawn with the font from its top-left corner.
std::set<std::pair<int, int>> text_pixels(int x, int y, const std::string& s) {
    // The top bit of a font byte is the leftmost pixel, hence 0x80 >> c; each character starts 8
    // columns after the last.
    std::set<std::pair<int, int>> p;
    for (size_t k = 0; k < s.size(); ++k)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (plat::font8x8[uint8_t(s[k])][r] & (0x80 >> c)) p.insert({x + 8 * int(k) + c, y + r});
    return p;
}

std::set<std::pair<int, int>> lit_in(const plat::Framebuffer& fb, int x0, int y0, int x1, int y1) {
    std::set<std::pair<int, int>> s;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (fb.get(x, y)) s.insert({x, y});
    return s;
}

// buf holds codes already halved, 0 to 127, so the trace stays on rows 194 up to 67. The set is
// taken by value and merges a trace pixel that falls on a graticule dot, just as the screen shows
// a single lit pixel there.
std::set<std::pair<int, int>> with_trace(std::set<std::pair<int, int>> g) {
    for (int x = 0; x < 640; ++x) g.insert({x, 194 - buf[x]});
    return g;
}

TEST(Scope, OpeningAndOneFreeRunningPass) {
    ScreenRig r;
    // A free-running capture takes samples 0..640; columns show 1..640.
    std::vector<uint8_t> codes(641);
    // 37 is odd, so the codes run through all 256 values before they repeat, and a trace shifted
    // by one column cannot pass for the right one.
    for (int n = 0; n < 641; ++n) codes[size_t(n)] = uint8_t(n * 37 + 11);
    // Samples 1 and 2 land in columns 0 and 1, which puts both extremes of the scale where the row
    // checks below look for them.
    codes[1] = 255;
    codes[2] = 0;
    feed(r.unit, codes);
    r.key_during_pass(1);
    EXPECT_EQ(r.run_scope(), 0);

    EXPECT_EQ(r.ex.count(Exchanges::arm), 1);
    EXPECT_EQ(r.ex.count(Exchanges::query), 1) << "the first pass makes no range query of its own";
    EXPECT_EQ(r.unit.samples_requested(), 641);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(buf[x], codes[size_t(x + 1)] >> 1) << "column " << x;

    const auto& fb = r.fb();
    EXPECT_TRUE(fb.get(0, 67)) << "sample 255 on row 67";
    EXPECT_TRUE(fb.get(1, 194)) << "sample 0 on row 194";
    EXPECT_EQ(graticule().size(), 144u);
    EXPECT_EQ(plot_pixels(fb), with_trace(graticule()));

    EXPECT_EQ(texts(fb), (Texts{{{263, 5}, "MORLESK VELKOR"}, {{147, 18}, line2_cont}}));
    auto header = text_pixels(263, 5, "MORLESK VELKOR");
    header.merge(text_pixels(147, 18, line2_cont));
    EXPECT_EQ(lit_in(fb, 0, 0, 639, 65), header);

    EXPECT_FALSE(fb.active()) << "closed";
    EXPECT_EQ(r.h.screen(), std::string(25, '\n')) << "back on a cleared text screen";
    EXPECT_TRUE(r.h.pc.keys.empty()) << "the closing key was read";
    EXPECT_FLOAT_EQ(voltrange, 2.4f);
}

TEST(Scope, CaptureEndingInSlotZeroIsUnwrapped) {
    ScreenRig r;
    smode = 2;  // NORM, level 0 V: threshold 127, rising
    // 321 pre samples, a search that fires on sample 703, 320 post: 1024 in
    // all, so datain returns 0 and column 0 shows slot 384.
    std::vector<uint8_t> codes(2048);
    // Up to sample 702 no code exceeds 127, so the search arms but cannot fire; sample 703 is 128
    // + 63 = 191 and fires. The search thus takes samples 321 to 703, 383 of them, and 321 + 383 +
    // 320 = 1024. Sample 703 then stands in column 703 - 384 = 319.
    for (int n = 0; n < 2048; ++n) codes[size_t(n)] = uint8_t(n < 703 ? n % 128 : 128 + n % 128);
    feed(r.unit, codes);
    r.key_after_pass(2);
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_EQ(r.unit.samples_requested(), 1024);
    for (int x = 0; x < 640; ++x) ASSERT_EQ(buf[x], codes[size_t(384 + x)] >> 1) << "column " << x;
    EXPECT_EQ(plot_pixels(r.fb()), with_trace(graticule()));
}

TEST(Scope, SingleWaitsWithItsTraceOnScreen) {
    ScreenRig r;
    smode = 1;
    std::vector<uint8_t> codes(2048);
    // The search starts at sample 321, code 65, which is low enough to arm it, and fires at sample
    // 384, the first code of 128.
    for (int n = 0; n < 2048; ++n) codes[size_t(n)] = uint8_t(n % 256);
    feed(r.unit, codes);
    // No key is scripted, so scope() never gets to return, and run_scope() hands back the -99 it
    // started with.
    EXPECT_EQ(r.run_scope(), -99) << "still waiting for a key";
    EXPECT_TRUE(r.fb().active());
    EXPECT_EQ(r.ex.count(Exchanges::arm), 1);
    EXPECT_EQ(plot_pixels(r.fb()), with_trace(graticule()));
}

TEST(Scope, SingleTakesOneTraceAndTheKeyClosesIt) {
    ScreenRig r;
    smode = 1;
    std::vector<uint8_t> codes(2048);
    for (int n = 0; n < 2048; ++n) codes[size_t(n)] = uint8_t(n % 256);
    feed(r.unit, codes);
    r.h.keys.add(' ', 30'000'000);
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_EQ(r.ex.count(Exchanges::arm), 1);
    // The clock shows that the screen really waited for the key and did not close after its only
    // capture.
    EXPECT_GE(r.h.pc.clock.now(), 30'000'000u);
    EXPECT_FALSE(r.fb().active());
    EXPECT_EQ(r.h.keys.pending(), 0u);
    EXPECT_TRUE(r.h.pc.keys.empty());
}

TEST(Scope, PassesGoOnUntilAKeyIsWaiting) {
    ScreenRig r;
    // A free-running capture does not look at the keyboard, so the key pressed as capture 4 starts
    // still lets that pass finish.
    r.key_during_pass(4);
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_EQ(r.ex.count(Exchanges::arm), 4);
    EXPECT_EQ(r.ex.count(Exchanges::query), 4) << "opening, then every pass after the first";
}

TEST(Scope, AFunctionKeyLeavesItsSecondCodeWaiting) {
    ScreenRig r;
    r.key_during_pass(1, key::F1);
    EXPECT_EQ(r.run_scope(), 0);
    ASSERT_FALSE(r.h.pc.keys.empty());
    // F1 reads as two characters, 0 and then its scan code 0x3B. The screen closes on the first
    // and must not swallow the second, which the next reader expects.
    EXPECT_EQ(r.h.pc.keys.take_char(), 0x3B);
}

// The threshold, seen through the capture: 321 pre samples at 0, then a search
// over a ramp 0, 1, 2, ... that fires on the code one above the threshold, then
// 320 post; so a threshold t takes t + 643 samples, and no trigger takes 641.
struct LevelCase {
    const char* name;
    int16_t mode;
    float level;
    // Samples asked for in one capture, although the NORM and free-running cases make two.
    // Threshold 179 gives 321 + 181 (codes 0 to 180) + 320 = 822, which is 179 + 643.
    int samples;
};

class ScopeLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(ScopeLevel, Threshold) {
    const LevelCase& c = GetParam();
    ScreenRig r;
    smode = c.mode;
    triglevel = c.level;
    std::vector<uint8_t> codes(2048, 255);
    for (int k = 0; k < 256; ++k) codes[size_t(321 + k)] = uint8_t(k);
    // Zeros for the pre count lie below every threshold that can trigger, so the search finds its
    // crossing on the ramp alone; the 255s after the ramp serve the post count.
    std::fill(codes.begin(), codes.begin() + 321, 0);
    feed(r.unit, codes);
    // A SINGLE visit never makes a second range query, so this key does not come and the one at 60
    // s closes the screen. In the other modes this key ends the visit after two captures.
    r.key_after_pass(2);
    r.h.keys.add(' ', 60'000'000);  // for SINGLE, which stops after one pass
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_EQ(r.unit.samples_requested(), c.samples);
    EXPECT_EQ(r.ex.count(Exchanges::arm), c.mode == 1 ? 1 : 2);
}

constexpr float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Scope, ScopeLevel,
    testing::Values(LevelCase{"ContinousIgnoresZero", 0, 0.0f, 641},
                    LevelCase{"ContinousIgnoresOneVolt", 0, 1.0f, 641},
                    LevelCase{"SingleZero", 1, 0.0f, 127 + 643},
                    LevelCase{"NormOneVolt", 2, 1.0f, 179 + 643},
                    LevelCase{"NormNearTop", 2, 2.35f, 251 + 643},
                    LevelCase{"NormFullScale", 2, 2.4f, 641},
                    LevelCase{"NormLowestThatTriggers", 2, float(-125.0 / 127 * 2.4), 2 + 643},
                    LevelCase{"NormJustBelowThat", 2, -2.37f, 641},
                    LevelCase{"NormNegativeFullScale", 2, -2.4f, 641},
                    LevelCase{"FitsAnIntButOutOfWindow", 2, 600.0f, 641},
                    LevelCase{"TooBigForAnInt", 2, 1000.0f, 641},
                    LevelCase{"TooSmallForAnInt", 2, -1000.0f, 641},
                    LevelCase{"Huge", 2, 1e30f, 641},
                    LevelCase{"HugeNegative", 2, -1e30f, 641},
                    LevelCase{"Infinite", 2, inf, 641},
                    LevelCase{"NegativeInfinite", 2, -inf, 641},
                    LevelCase{"NotANumber", 2, std::numeric_limits<float>::quiet_NaN(), 641}),
    [](const auto& info) { return std::string(info.param.name); });

// NORM on a square wave: every pass puts the rising edge at column 639 - post.
class ScopeNorm : public testing::TestWithParam<int> {};

TEST_P(ScopeNorm, EdgeStandsStillAtItsColumn) {
    ScreenRig r;
    smode = 2;
    trigpos = int16_t(GetParam());
    r.unit.set_signal(plat::SignalSpec{plat::Wave::Square, 50.0, 1.0, 0.0, 0.0});
    std::vector<std::vector<uint8_t>> traces;
    // Called as a capture opens, this copies the trace of the pass before it: the hook on capture
    // 2 keeps pass 1, the hook on capture 3 keeps pass 2. The last pass has no capture after it,
    // so it is copied once the screen has closed.
    auto keep = [&] { traces.emplace_back(buf, buf + 640); };
    r.ex.at(Exchanges::arm, 2, keep);
    r.ex.at(Exchanges::arm, 3, keep);
    r.key_after_pass(3);
    EXPECT_EQ(r.run_scope(), 0);
    keep();
    ASSERT_EQ(traces.size(), 3u);

    int post = 640 - 80 * GetParam();
    // Positions 0, 4 and 7 give 640, 320 and 80 post samples and so edges at columns -1, 319 and
    // 559. With -1 the firing sample lies just left of the screen, which is why the checks below
    // guard the index.
    int edge = 639 - post;
    // 63 is 0 V in buf's halved codes (127 >> 1). A 50 Hz period is 200 samples, and stopping at
    // 95 of the 100 high ones keeps clear of the falling edge.
    for (const auto& t : traces) {
        if (edge >= 0) {
            EXPECT_GT(t[size_t(edge)], 63) << "firing sample high";
        }
        if (edge >= 1) {
            EXPECT_LT(t[size_t(edge - 1)], 63) << "sample before it low";
        }
        // The square's high half lasts 100 samples from the edge.
        for (int x = std::max(edge, 0); x < std::min(edge + 95, 640); ++x) ASSERT_GT(t[size_t(x)], 63) << x;
        EXPECT_EQ(t, traces[0]) << "a stable trace";
    }
}

INSTANTIATE_TEST_SUITE_P(Scope, ScopeNorm, testing::Values(0, 4, 7),
                         [](const auto& i) { return "trigpos_" + std::to_string(i.param); });

TEST(Scope, RangeSwitchRedrawsLineTwoAndKeepsTheThreshold) {
    ScreenRig r;
    smode = 2;
    triglevel = 1.0f;  // threshold 179 on the 2.4 V range, 137 on 12 V
    // After the pre count: 150s arm at 179 but not at 137; 185 fires at 179;
    // then 100 arms and 150 fires at 137.
    std::vector<uint8_t> codes(2048, 150);
    std::fill(codes.begin(), codes.begin() + 321, 127);
    codes[331] = 185;
    std::fill(codes.begin() + 332, codes.begin() + 337, 100);
    feed(r.unit, codes);

    // Turned after the opening query, before the first capture.
    r.ex.at(Exchanges::arm, 1, [&] { r.unit.set_range(plat::RangeSwitch::V12); });
    Texts after_first;
    // This runs after pass 1 and before pass 2's range query, so it still sees the old line two.
    // The marks it sets then show exactly which pixels the redraw clears: the box reaches one
    // column and one row beyond the 43 characters of text, to 491 and 26.
    r.ex.at(Exchanges::arm, 2, [&] {
        after_first = texts(r.fb());
        // Marks around the box that the redraw blanks, and inside its far corner.
        for (auto [x, y] : {std::pair{146, 20}, {147, 17}, {492, 26}, {491, 27}, {491, 26}, {147, 18}})
            r.h.pc.fb.set(x, y, true);
    });
    r.key_during_pass(3);
    EXPECT_EQ(r.run_scope(), 0);

    ASSERT_EQ(after_first.size(), 2u);
    EXPECT_EQ(after_first[1].second, "MODE norm  X:  4.000 ms/div  Y:  0.60 V/div")
        << "the first pass makes no query";
    const std::string upper = "MODE NORM  X:  4.000 ms/div  Y:  3.00 V/div";
    // Still two texts: the new line two replaces the old record instead of joining it. At 12 V a
    // division is 32 * 12 / 128 = 3.00 V.
    EXPECT_EQ(texts(r.fb()), (Texts{{{263, 5}, "MORLESK VELKOR"}, {{147, 18}, upper}}));
    EXPECT_EQ(lit_in(r.fb(), 147, 18, 491, 26), text_pixels(147, 18, upper));
    for (auto [x, y] : {std::pair{146, 20}, {147, 17}, {492, 26}, {491, 27}})
        EXPECT_TRUE(r.fb().get(x, y)) << x << "," << y << " is outside the box";
    EXPECT_FLOAT_EQ(voltrange, 12.0f);
    // Pass 3 runs with the 12 V range already known and still fires on the 185, so column 319
    // holds 92. A threshold worked out anew as 137 would pass over it and fire on the later 150,
    // leaving 75 there.
    EXPECT_EQ(buf[319], 185 >> 1) << "fired at the opening threshold";
}

TEST(Scope, GraphicsRefusedSaysSoInTextMode) {
    ScreenRig r;
    r.h.keys.set_graphics(false);
    r.h.keys.add('x');
    // A value scope() does not return here, so the 0 below must have come from the call.
    int16_t result = -99;
    r.h.call([&] {
        velkor::printf("the menu\n");
        result = scope();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(r.h.line(0), "the menu") << "no closegraph: the text screen was never cleared";
    EXPECT_EQ(r.h.line(1), "graphics error: this display cannot show graphics");
    EXPECT_EQ(r.h.line(2), "press any key");
    EXPECT_EQ(r.fb().generation(), 0u) << "the graphics screen was never touched";
    EXPECT_EQ(r.ex.count(Exchanges::arm), 0);
    EXPECT_EQ(r.h.keys.pending(), 0u);
}

TEST(Scope, UnderrunReportsAndDrawsNoTrace) {
    ScreenRig r;
    // Samples 0 to 4 answer and the rest do not. A capture that breaks off after it has begun is
    // an underrun and returns -1; with no answer even to sample 0, the ScopeUnitGone suite expects
    // 0 and the message about the unit.
    faults(r.unit).no_answer_from_sample = 5;
    r.h.keys.add('x');
    EXPECT_EQ(r.run_scope(), -1);
    EXPECT_EQ(r.h.line(0), "Data Underrun Error reduce acquistion rate - press any key");
    EXPECT_EQ(r.h.line(1), "");
    EXPECT_FALSE(r.fb().active());
    EXPECT_EQ(plot_pixels(r.fb()), graticule());
    EXPECT_EQ(r.h.keys.pending(), 0u);
}

TEST(Scope, KeyEndsATriggerSearchThatNeverFires) {
    ScreenRig r;
    smode = 2;         // threshold 127...
    feed(r.unit, {127});  // ...which a flat 0 V arms but never crosses
    r.h.keys.add(' ', 3'000'000);
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_EQ(r.ex.count(Exchanges::arm), 1);
    EXPECT_GE(r.h.pc.clock.now(), 3'000'000u);
    // The upper bound shows that the search itself polls the keyboard; without that, a flat input
    // would hold the screen for good.
    EXPECT_LT(r.h.pc.clock.now(), 3'100'000u) << "ends soon after the key";
    EXPECT_FALSE(r.fb().active());
    EXPECT_EQ(r.h.keys.pending(), 0u);
    EXPECT_TRUE(r.h.pc.keys.empty()) << "that key was consumed";
    EXPECT_EQ(plot_pixels(r.fb()), graticule());
    EXPECT_EQ(r.h.session.report.note(), "");
}

struct FaultCase {
    const char* name;
    // Names the capture that meets the fault and is also the number of captures expected in all,
    // since none may follow it.
    int at_arm;
    // A plain function pointer, so the lambdas in the table below cannot capture anything and get
    // the unit as their argument.
    void (*pull)(plat::SimUnit&);
};

class ScopeUnitGone : public testing::TestWithParam<FaultCase> {};

TEST_P(ScopeUnitGone, ClosesAndSaysUnitNotResponding) {
    const FaultCase& c = GetParam();
    ScreenRig r;
    r.ex.at(Exchanges::arm, c.at_arm, [&] { c.pull(r.unit); });
    // This key only answers the closing message; the fault has to end the capture without help
    // from the keyboard.
    r.h.keys.add('x', 60'000'000);
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_EQ(r.ex.count(Exchanges::arm), c.at_arm) << "no capture after the fault";
    EXPECT_FALSE(r.fb().active());
    EXPECT_EQ(r.h.line(0), "Unit not responding - check cable and port - press any key");
    EXPECT_EQ(r.h.line(1), "");
    // The fault flag must be down again once the message has been shown, or it would outlast the
    // visit it belongs to.
    EXPECT_EQ(unitfault, 0);
    EXPECT_EQ(r.h.keys.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Scope, ScopeUnitGone,
    testing::Values(FaultCase{"NeverReadyFirstPass", 1, [](plat::SimUnit& u) { faults(u).never_ready = true; }},
                    FaultCase{"NeverReadyLaterPass", 3, [](plat::SimUnit& u) { faults(u).never_ready = true; }},
                    FaultCase{"HandshakeStuckMidCapture", 2,
                              [](plat::SimUnit& u) {
                                  faults(u).stuck = plat::SimUnit::Stuck::Low;
                                  faults(u).stuck_from_cycle = 41;
                              }},
                    // Not one sample of the pass answers: no unit, not an underrun;
                    // the link takes its request back unanswered.
                    FaultCase{"FirstSampleNeverAnswers", 1,
                              [](plat::SimUnit& u) {
                                  faults(u).no_answer_from_sample = 0;
                                  u.referee().allow(plat::Rule::Answer);
                              }},
                    FaultCase{"UnpluggedFirstPass", 1, [](plat::SimUnit& u) { faults(u).unplugged = true; }},
                    FaultCase{"UnpluggedLaterPass", 3, [](plat::SimUnit& u) { faults(u).unplugged = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::test

// The oscilloscope's settings on the status line while it runs: the range,
// the trigger as set, and a trigger level that gives the range no usable
// code said as such (the capture then runs free, as the screen says nothing).
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "screens/scope_rig.h"
#include "services/run/run.h"
#include "services/run/statusline.h"
#include "settings.h"

namespace velkor::test {
namespace {

// What the status line said while the graphics screen was up.
class WhileUp : public plat::HeadlessPresenter {
public:
    void present(const plat::Pc& pc, const plat::Run& run) override {
        HeadlessPresenter::present(pc, run);
        if (!pc.fb.active()) return;
        settings = run.status.settings;
        trigger = run.status.trigger;
        hint = plat::status_hint(run);
    }
    std::string settings, trigger, hint;
};

struct TriggerCase {
    const char* name;
    int16_t mode, slope, position;
    float level;
    std::string settings;
    bool runs_free;
};

void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }

class TriggerNote : public testing::TestWithParam<TriggerCase> {};

TEST_P(TriggerNote, SaysTheSettingsAndWhetherTheTriggerCanWork) {
    const TriggerCase& c = GetParam();
    ScreenRig r;
    WhileUp seen;
    r.h.session.presenter = &seen;
    smode = c.mode;
    triglevel = c.level;
    trigslope = c.slope;
    trigpos = c.position;
    std::vector<uint8_t> codes(2048, 255);
    for (int k = 0; k < 256; ++k) codes[size_t(321 + k)] = uint8_t(k);
    std::fill(codes.begin(), codes.begin() + 321, 0);
    feed(r.unit, codes);
    r.key_after_pass(2);
    seen.add(' ', 60'000'000);  // for SINGLE, which stops after one pass
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_EQ(seen.settings, c.settings);
    EXPECT_EQ(seen.trigger, c.runs_free ? "trigger level outside the 2.4 V range: running free" : "");
    EXPECT_EQ(seen.hint, "any key: menu");
    EXPECT_EQ(r.h.session.status.settings, "") << "gone with the screen";
    EXPECT_EQ(r.h.session.status.trigger, "");
}

const float nan = std::numeric_limits<float>::quiet_NaN();

// The 2.4 V range: a level gives a code from 2 to 253 from -125/127 of the
// full scale up to just below it.
INSTANTIATE_TEST_SUITE_P(
    Status, TriggerNote,
    testing::Values(
        TriggerCase{"norm_inside", 2, 1, 4, 1.0f, "2.4 V range | norm 1.00 V rise at 4/8", false},
        TriggerCase{"norm_just_inside_the_top", 2, 1, 4, 2.39f, "2.4 V range | norm 2.39 V rise at 4/8", false},
        TriggerCase{"norm_at_full_scale", 2, 1, 4, 2.4f, "2.4 V range | norm 2.40 V rise at 4/8", true},
        TriggerCase{"norm_above", 2, 0, 7, 5.0f, "2.4 V range | norm 5.00 V fall at 7/8", true},
        TriggerCase{"norm_just_inside_the_bottom", 2, 1, 0, -2.36f, "2.4 V range | norm -2.36 V rise at 0/8",
                    false},
        TriggerCase{"norm_below", 2, 1, 4, -2.37f, "2.4 V range | norm -2.37 V rise at 4/8", true},
        TriggerCase{"single_above", 1, 1, 4, 5.0f, "2.4 V range | sing 5.00 V rise at 4/8", true},
        TriggerCase{"single_inside", 1, 1, 4, 0.0f, "2.4 V range | sing 0.00 V rise at 4/8", false},
        TriggerCase{"cont_never_triggers_so_says_nothing", 0, 1, 4, 5.0f, "2.4 V range | cont 5.00 V rise at 4/8",
                    false},
        TriggerCase{"not_a_number", 2, 1, 4, nan, "2.4 V range | norm nan V rise at 4/8", true}),
    [](const testing::TestParamInfo<TriggerCase>& i) { return std::string(i.param.name); });

// A range switched while the screen runs: the line follows the range.
TEST(TriggerNote, FollowsTheRangeSwitch) {
    ScreenRig r;
    WhileUp seen;
    r.h.session.presenter = &seen;
    smode = 0;
    triglevel = 1.0f;
    r.ex.at(Exchanges::query, 2, [&] { r.unit.set_range(plat::RangeSwitch::V12); });
    r.key_after_pass(3);
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_EQ(seen.settings, "12.0 V range | cont 1.00 V rise at 4/8");
    EXPECT_EQ(seen.trigger, "");
}

}  // namespace
}  // namespace velkor::test

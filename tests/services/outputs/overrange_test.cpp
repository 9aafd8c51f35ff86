// The voltmeter's reading in decimal on the status line, and "over range"
// where the converter sits at either end of its scale: there a larger
// voltage would read the same, so the screen's figure may be short of it.
#include <gtest/gtest.h>

#include <string>

#include "keyboard/keywords.h"
#include "screens/scope_rig.h"
#include "screens.h"
#include "services/outputs/dvmwatch.h"

namespace velkor::test {
namespace {

using plat::RangeSwitch;

struct OverCase {
    const char* name;
    RangeSwitch range;
    double volts;
    std::string reading;
};

void PrintTo(const OverCase& c, std::ostream* os) { *os << c.name; }

class OverRange : public testing::TestWithParam<OverCase> {};

TEST_P(OverRange, ShownBesideTheStatistics) {
    const OverCase& c = GetParam();
    ScreenRig r;
    r.unit.set_signal({plat::Wave::Dc, 50, 1, c.volts, 0});
    r.unit.set_range(c.range);
    r.h.keys.add(plat::key::Esc, 1'000'000);
    r.h.call([] { dvm(); });
    const std::string& readout = r.h.session.status.readout;
    EXPECT_EQ(readout.substr(0, readout.find(" | ")), c.reading) << readout;
    EXPECT_EQ(readout.find(" | n "), c.reading.size()) << readout;
}

// 127 + V x 128 / full scale, rounded, held to 0..255.
INSTANTIATE_TEST_SUITE_P(
    Voltmeter, OverRange,
    testing::Values(OverCase{"zero", RangeSwitch::V2_4, 0.0, "A/D 127"},
                    OverCase{"at_full_scale", RangeSwitch::V2_4, 2.4, "A/D 255 over range"},
                    OverCase{"beyond_full_scale", RangeSwitch::V2_4, 5.0, "A/D 255 over range"},
                    OverCase{"just_inside_the_top", RangeSwitch::V2_4, 2.38, "A/D 254"},
                    OverCase{"at_the_bottom", RangeSwitch::V2_4, -2.4, "A/D 0 over range"},
                    OverCase{"just_inside_the_bottom", RangeSwitch::V2_4, -2.36, "A/D 1"},
                    OverCase{"twelve_volts_at_the_top", RangeSwitch::V12, 12.5, "A/D 255 over range"},
                    OverCase{"twelve_volts_inside", RangeSwitch::V12, 11.9, "A/D 254"}),
    [](const testing::TestParamInfo<OverCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test

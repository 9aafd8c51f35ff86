/*
 * Runs the voltmeter screen against a simulated unit and checks the text it leaves. Each test
 * loads the unit with converter codes, queues keys, and calls dvm(), which returns on ESC or after
 * a unit fault. One conversion is made per pass, so the conversion count tells how many passes
 * ran.
 */
#include <gtest/gtest.h>

#include <string>

#include "keyboard/keywords.h"
#include "scope_rig.h"
#include "support/names.h"

namespace velkor::test {
namespace {

namespace key = plat::key;

struct Reading {
    plat::RangeSwitch range;
    uint8_t code;
    const char* line;
};

class DvmReading : public testing::TestWithParam<Reading> {};

TEST_P(DvmReading, OneLineOfFortyThree) {
    const Reading& c = GetParam();
    ScreenRig r;
    r.unit.set_range(c.range);
    feed(r.unit, {c.code});
    // Queued before the call, so the screen makes one pass and leaves.
    r.h.keys.add(key::Esc);
    r.h.call([] { dvm(); });
    EXPECT_EQ(r.h.line(0), "MORLESK VELKOR");
    EXPECT_EQ(r.h.line(1), "Digital Voltmeter Mode");
    EXPECT_EQ(r.h.line(2), "");
    // Checks the table's own text first, so a miscounted literal is not taken for a fault of the
    // screen.
    EXPECT_EQ(std::string(c.line).size(), 43u);
    EXPECT_EQ(r.h.line(3), c.line);
    EXPECT_EQ(r.h.pc.text.cursor_row(), 3);
    EXPECT_EQ(r.h.pc.text.cursor_col(), 0) << "the line ends with a carriage return";
    EXPECT_EQ(r.unit.conversions(), 1u);
}

using plat::RangeSwitch;
// The voltages follow (code - 127) * range / 128: code 200 at 12 V gives 73 * 12 / 128 = 6.84.
// Zero volts sits at 127, so the lowest code stops short of full scale, at -11.91, while 255
// reaches 12.00.
INSTANTIATE_TEST_SUITE_P(
    Dvm, DvmReading,
    testing::Values(Reading{RangeSwitch::V12, 0, "Range 12.00  A/D reading 00  Voltage -11.91"},
                    Reading{RangeSwitch::V12, 127, "Range 12.00  A/D reading 7f  Voltage   0.00"},
                    Reading{RangeSwitch::V12, 255, "Range 12.00  A/D reading ff  Voltage  12.00"},
                    Reading{RangeSwitch::V12, 200, "Range 12.00  A/D reading c8  Voltage   6.84"},
                    Reading{RangeSwitch::V6, 0, "Range  6.00  A/D reading 00  Voltage  -5.95"},
                    Reading{RangeSwitch::V6, 127, "Range  6.00  A/D reading 7f  Voltage   0.00"},
                    Reading{RangeSwitch::V6, 255, "Range  6.00  A/D reading ff  Voltage   6.00"},
                    Reading{RangeSwitch::V2_4, 0, "Range  2.40  A/D reading 00  Voltage  -2.38"},
                    Reading{RangeSwitch::V2_4, 127, "Range  2.40  A/D reading 7f  Voltage   0.00"},
                    Reading{RangeSwitch::V2_4, 255, "Range  2.40  A/D reading ff  Voltage   2.40"},
                    Reading{RangeSwitch::V2_4, 10, "Range  2.40  A/D reading 0a  Voltage  -2.19"}),
    [](const auto& i) {
        return "range_" + number_name(plat::full_scale(i.param.range)) + "_code_" + hex_digits(i.param.code);
    });

TEST(Dvm, TypedAheadKeysGoOneAPassUntilEsc) {
    ScreenRig r;
    feed(r.unit, {127, 200, 10, 255});
    r.h.keys.add('a');
    r.h.keys.add(key::F1);  // two codes, 0 then its scan code: two passes
    r.h.keys.add(key::Esc);
    r.h.keys.add('z');
    r.h.call([] { dvm(); });
    // One code for each pass, so the ESC pass shows the fourth, 255.
    EXPECT_EQ(r.unit.conversions(), 4u) << "a, 0, 0x3B, then ESC";
    EXPECT_EQ(r.h.line(3), "Range  2.40  A/D reading ff  Voltage   2.40") << "the ESC pass's line stays";
    ASSERT_FALSE(r.h.pc.keys.empty());
    EXPECT_EQ(r.h.pc.keys.take_char(), 'z') << "keys after the ESC stay for the menu";
}

TEST(Dvm, RangeSwitchShowsOnTheNextLine) {
    ScreenRig r;
    feed(r.unit, {255});
    // Turned while the second pass's range query opens.
    std::string first;
    // The hook runs before the second pass prints, so first holds the first pass's line; the new
    // range then has to show in the second.
    r.ex.at(Exchanges::query, 2, [&] {
        r.unit.set_range(plat::RangeSwitch::V12);
        first = r.h.line(3);
    });
    r.h.keys.add('x');
    r.h.keys.add(key::Esc);
    r.h.call([] { dvm(); });
    EXPECT_EQ(first, "Range  2.40  A/D reading ff  Voltage   2.40");
    EXPECT_EQ(r.h.line(3), "Range 12.00  A/D reading ff  Voltage  12.00");
}

TEST(Dvm, PassesRunUntilEscArrives) {
    ScreenRig r;
    feed(r.unit, {127});
    r.h.keys.add(key::Esc, 2'000'000);
    r.h.call([] { dvm(); });
    // A pass is at least 201 ms: the query's pulse and wait, the conversion's start.
    EXPECT_GE(r.unit.conversions(), 5u);
    // Nine passes of 201 ms end by 1.81 s and a tenth ends after 2 s, when ESC is there.
    EXPECT_LE(r.unit.conversions(), 10u);
    EXPECT_EQ(r.h.keys.pending(), 0u);
}

TEST(Dvm, UnitNotResponding) {
    ScreenRig r;
    // The first pass succeeds and the second query finds no unit.
    r.ex.at(Exchanges::query, 2, [&] { faults(r.unit).unplugged = true; });
    // The key comes long after the fault, so it can only be taken by the message's wait.
    r.h.keys.add('x', 10'000'000);
    r.h.call([] { dvm(); });
    EXPECT_EQ(r.h.line(0), "Unit not responding - check cable and port - press any key");
    // The screen's title stood on this row, so the message has replaced the page.
    EXPECT_EQ(r.h.line(1), "");
    EXPECT_EQ(unitfault, 0);
    EXPECT_EQ(r.h.keys.pending(), 0u) << "the message waited for its key";
    EXPECT_EQ(r.ex.count(Exchanges::query), 2) << "no pass after the fault";
}

}  // namespace
}  // namespace velkor::test

/*
 * Runs the link's operations against a simulated unit with one fault set, and checks that they end
 * in bounded time with the right result and unitfault. Each Miss row pairs a fault with an
 * operation; the parameterised test runs it through the harness, then looks at the simulated clock
 * and the last port write. Separate tests cover a capture after a failed arm, a port with no unit,
 * and the message the menu shows.
 */
#include <gtest/gtest.h>

#include <functional>

#include "keyboard/keywords.h"
#include "port/nounit.h"
#include "rig.h"

namespace velkor::test {
namespace {

using Stuck = plat::SimUnit::Stuck;

struct Miss {
    const char* name;
    std::function<void(plat::SimUnit::Faults&)> fault;
    std::function<int16_t()> op;
    int16_t result;   // what op gives back on the miss
    bool fault_flag;  // unitfault set
    // A unit that never answers makes the link release its request unanswered.
    bool unanswered = false;
    // How long the miss takes at least: a wait's time bound, or for a capture's
    // first sample the arm pulse and 32,766 reads.
    uint64_t least_us = WAITBOUND_US;
};

// 132766 in all: the pulse's 100000 microseconds, and one microsecond for each read.
constexpr uint64_t pulse_and_reads_us = 100000 + 32766;

// Arms and captures in one operation. A failed arm is not checked here: datain() itself must
// report it, as the arm_ready row expects.
int16_t capture() {
    armunit();
    return datain(data, 1, 640, -1, 1);
}

class BoundedWait : public testing::TestWithParam<Miss> {};

TEST_P(BoundedWait, EndsAndReleasesTheLines) {
    Rig r;
    GetParam().fault(faults(r.unit));
    if (GetParam().unanswered) r.unit.referee().allow(plat::Rule::Answer);
    // A start value other than 0, so an operation that never ran cannot pass for one that gave
    // back 0.
    int16_t got = -9;
    ASSERT_EQ(r.h.call([&] { got = GetParam().op(); }), 0);
    EXPECT_EQ(got, GetParam().result);
    EXPECT_EQ(unitfault, GetParam().fault_flag ? 1 : 0);
    // The pulse, at most a few waits and the 32,766-read bound: nowhere near a hang.
    EXPECT_LT(r.now(), 5u * WAITBOUND_US);
    if (GetParam().unanswered) {
        EXPECT_EQ(r.unit.referee().count(plat::Rule::Answer), 1u) << "one request released unanswered, then the end";
    }
    // A row without the flag, the capture that falls silent after 300 samples, ends as an
    // underrun, so neither the least time nor the request line is checked for it.
    if (GetParam().fault_flag) {
        EXPECT_GE(r.now(), GetParam().least_us);
        // Bit 7 of the written value is the request line, and high is its released state.
        EXPECT_TRUE(r.rec.last_write()->value & 0x80) << "request line left low";
    }
}

// Stuck high means the answer never comes, so a request goes out and is released unanswered. Stuck
// low fails earlier, while waiting for the line to rest, so no request is counted.
INSTANTIATE_TEST_SUITE_P(
    Link, BoundedWait,
    testing::Values(
        Miss{"config_answer", [](auto& f) { f.stuck = Stuck::High; }, [] { return configvelkor(167); }, 0, true,
             true},
        Miss{"config_rest", [](auto& f) { f.stuck = Stuck::Low; }, [] { return configvelkor(167); }, 0, true},
        Miss{"config_unplugged", [](auto& f) { f.unplugged = true; }, [] { return configvelkor(167); }, 0, true},
        Miss{"conv_low_answer", [](auto& f) { f.stuck = Stuck::High; }, getad0, 0, true, true},
        Miss{"conv_low_rest", [](auto& f) { f.stuck = Stuck::Low; }, getad0, 0, true},
        Miss{"conv_high_answer",
             [](auto& f) {
                 f.stuck = Stuck::High;
                 // Cycle 0 still completes, so the miss falls on the handshake after it rather
                 // than on the first.
                 f.stuck_from_cycle = 1;
             },
             getad0, 0, true, true},
        Miss{"arm_ready", [](auto& f) { f.never_ready = true; }, capture, DATAIN_NOUNIT, true},
        Miss{"capture_first_answer", [](auto& f) { f.stuck = Stuck::High; }, capture, DATAIN_NOUNIT, true, true,
             pulse_and_reads_us},
        Miss{"capture_low_rest", [](auto& f) { f.stuck = Stuck::Low; }, capture, DATAIN_NOUNIT, true},
        Miss{"capture_high_answer",
             [](auto& f) {
                 f.stuck = Stuck::High;
                 f.stuck_from_cycle = 1;
             },
             capture, DATAIN_NOUNIT, true, true},
        Miss{"capture_high_rest",
             [](auto& f) {
                 f.stuck = Stuck::Low;
                 f.stuck_from_cycle = 1;
             },
             capture, DATAIN_NOUNIT, true},
        Miss{"capture_unplugged", [](auto& f) { f.unplugged = true; }, capture, DATAIN_NOUNIT, true, false,
             pulse_and_reads_us},
        Miss{"capture_silent_after_samples", [](auto& f) { f.no_answer_from_sample = 300; }, capture,
             DATAIN_UNDERRUN, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoundedWait, AfterAFailedArmTheCaptureTouchesNoPort) {
    Rig r;
    faults(r.unit).never_ready = true;
    size_t before = 0;
    int16_t got = -9;
    r.h.call([&] {
        armunit();
        // Taken between the two calls, so the writes made by arming do not count and any port
        // access by datain() shows as growth of the log.
        before = r.rec.log.size();
        got = datain(data, 1, 640, -1, 1);
    });
    EXPECT_EQ(got, DATAIN_NOUNIT);
    EXPECT_EQ(r.rec.log.size(), before);
}

TEST(BoundedWait, NoUnitNeverHangsTheLink) {
    Harness h;
    plat::NoUnit none;
    h.plug(&none);
    makelookup();
    int16_t range = 0, capture_result = 0;
    h.call([&] {
        configvelkor(207);
        EXPECT_EQ(unitfault, 1);
        // Cleared by hand so that the next check proves getad0() raised the flag itself.
        unitfault = 0;
        getad0();
        EXPECT_EQ(unitfault, 1);
        unitfault = 0;
        range = getconfig();
        capture_result = capture();
    });
    EXPECT_EQ(rangevolts(range), 12.0f);  // floating lines read as the 12 V code
    EXPECT_EQ(capture_result, DATAIN_NOUNIT);  // not one sample came: no unit, not an underrun
    EXPECT_LT(h.pc.clock.now(), 10u * WAITBOUND_US);
}

TEST(BoundedWait, MenuReportsTheMissingUnitAndReturns) {
    WorkDir dir;  // a VELKOR.CFG for LPT2: the menu starts without the missing-file message
    // The first pass stops at the message; the second adds the key that dismisses it.
    for (bool key_after : {false, true}) {
        Rig r;
        faults(r.unit).stuck = Stuck::High;
        r.unit.referee().allow(plat::Rule::Answer);
        r.h.keys.add(plat::key::F6);
        r.h.keys.add_text("60");
        r.h.keys.add(plat::key::Enter);
        if (key_after) r.h.keys.add(plat::key::ascii(' ').value(), 10000000);
        EXPECT_EQ(r.h.run(), -1);  // waiting for a key
        if (!key_after) {
            EXPECT_EQ(r.h.line(0), "Unit not responding - check cable and port - press any key");
            EXPECT_EQ(r.h.line(1), "");
            EXPECT_EQ(r.h.pc.text.cursor_row(), 1);
        } else {
            // The prompt used up the key, so it did not reach the menu as a choice.
            EXPECT_EQ(r.h.keys.pending(), 0u);
            EXPECT_EQ(r.h.line(1), "                        MORLESK VELKOR Rev 1.0");
            // The menu must clear the flag, or the old miss would still stand when the next
            // operation starts.
            EXPECT_EQ(unitfault, 0);
        }
    }
}

}  // namespace
}  // namespace velkor::test

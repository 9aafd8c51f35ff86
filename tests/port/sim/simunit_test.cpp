/*
 * Checks the simulated unit from both ends of the parallel port. A test plugs the unit into a
 * harness, then runs port writes or the program's own transfer routines inside call(). After
 * call() returns, it compares what the unit recorded with what the program got back through data,
 * return values and unitfault. Signal, fed values, faults and the referee's allowances are set up
 * before the exchange they affect. The two sides meet in the globals dataport and statusport, so
 * both must name the port the unit is to answer on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "link.h"
#include "platform.h"
#include "port/sim/simunit.h"
#include "settings.h"
#include "support/harness.h"
#include "support/simunit_access.h"
#include "support/names.h"

namespace velkor::test {
namespace {

using plat::SimUnit;
using State = SimUnit::State;

struct PulseCase {
    uint8_t pattern;
    uint16_t ms;
    State opens;
    // What the referee holds against it: a pulse under 100 ms, or a pattern
    // the protocol does not have.
    std::optional<plat::Rule> breach;
};

class AttentionPulse : public testing::TestWithParam<PulseCase> {};

// The unit is lenient where the referee is not: it opens on a pulse a little
// short, and the referee records the breach.
TEST_P(AttentionPulse, OpensAnExchangeOnlyWhenLongEnough) {
    Harness h;
    SimUnit unit;
    h.plug(&unit);
    // Allowing a breach does not hide it: the counts below still expect exactly one, and it must
    // be of the expected rule.
    if (GetParam().breach) unit.referee().allow(*GetParam().breach);
    h.call([] {
        outportb(uint16_t(dataport), GetParam().pattern);
        delay(GetParam().ms);
        outportb(uint16_t(dataport), 0xF0);
    });
    EXPECT_EQ(unit.state(), GetParam().opens);
    EXPECT_EQ(unit.referee().count(), GetParam().breach ? 1u : 0u);
    if (GetParam().breach) {
        EXPECT_EQ(unit.referee().count(*GetParam().breach), 1u);
    }
}

constexpr auto short_pulse = plat::Rule::Pulse;

// The rows for 0xD0 bracket the unit's own threshold: 95 ms still opens an exchange, 50 ms does
// not, though both break the 100 ms rule.
INSTANTIATE_TEST_SUITE_P(Port, AttentionPulse,
                         testing::Values(PulseCase{0xD0, 100, State::Command, {}},
                                         PulseCase{0xD0, 95, State::Command, short_pulse},
                                         PulseCase{0xD0, 50, State::Idle, short_pulse},
                                         PulseCase{0xD0, 1, State::Idle, short_pulse},
                                         PulseCase{0xC0, 100, State::Conversion, {}},
                                         PulseCase{0xC0, 10, State::Idle, short_pulse},
                                         PulseCase{0xDF, 100, State::Armed, {}},
                                         PulseCase{0xDF, 20, State::Idle, short_pulse},
                                         PulseCase{0xC5, 100, State::Idle, plat::Rule::Pattern}),
                         [](const auto& i) {
                             // Test names must be unique within the suite, so a new row has to
                             // differ from the others in pattern or in duration.
                             return "pattern_" + hex_digits(i.param.pattern) + "_for_" + std::to_string(i.param.ms) + "ms";
                         });

TEST(SimUnit, IgnoresAShortPulseBeforeTheConfigurationBits) {
    Harness h;
    SimUnit unit;
    h.plug(&unit);
    makelookup();
    // The short pulse, and every bit released unanswered after it.
    unit.referee().allow(plat::Rule::Pulse);
    unit.referee().allow(plat::Rule::Answer);
    h.call([] {
        outportb(uint16_t(dataport), 0xD0);
        delay(20);
        outportb(uint16_t(dataport), 0xF0);
        delay(1);
        // Eight turns, one for each configuration bit. Only the top bit of the data port changes,
        // 0xF0 to 0x70 and back, and status bit 3 is awaited low, then high.
        for (int k = 0; k < 8; ++k) {
            outportb(uint16_t(dataport), 0xF0);
            outportb(uint16_t(dataport), 0x70);
            waitstatus(0x08, 0x00);
            outportb(uint16_t(dataport), 0xF0);
            waitstatus(0x08, 0x08);
        }
    });
    EXPECT_EQ(unit.config_word(), -1);
    EXPECT_EQ(unit.sample_period_us(), SimUnit::power_on_period_us);
    EXPECT_EQ(unitfault, 1);  // nothing answered the bits
}

TEST(SimUnit, KeepsItsWordUntilPowerOnWhichMakesItAFreshUnit) {
    Harness h;
    SimUnit unit;
    h.plug(&unit);
    makelookup();
    h.call([] {
        configvelkor(207);
        getconfig();
        getad0();
        armunit();
        datain(data, 3, 5, -1, 1);
        // Ends with the top bit low, so power_on() is tried on a unit stopped in the middle of an
        // exchange and not on an idle one.
        outportb(uint16_t(dataport), 0x7F);  // a request left hanging
    });
    EXPECT_EQ(unit.sample_period_us(), 60u);
    EXPECT_EQ(unit.words_received(), 1u);
    // Without this the comparison after power_on() would prove nothing, as it would also hold for
    // a unit the calls had never changed.
    EXPECT_NE(inner(unit), inner(SimUnit{}));
    unit.power_on();
    EXPECT_EQ(inner(unit), inner(SimUnit{})) << "every field back to its power-on value";
    EXPECT_EQ(unit.config_word(), -1);
    EXPECT_EQ(unit.sample_period_us(), 100u);
}

TEST(SimUnit, StatusBitsZeroToTwoReadOne) {
    Harness h;
    SimUnit unit;
    h.plug(&unit);
    makelookup();
    bool all = true;
    h.call([&] {
        // The and stops reading the port after the first bad value, so one failure anywhere leaves
        // all false to the end.
        for (int k = 0; k < 50; ++k) all = all && (inportb(uint16_t(statusport)) & 0x07) == 0x07;
        getad0();
        armunit();
        datain(data, 1, 10, -1, 1);
        for (int k = 0; k < 50; ++k) all = all && (inportb(uint16_t(statusport)) & 0x07) == 0x07;
    });
    EXPECT_TRUE(all);
}

TEST(SimUnit, AnswersOnLpt1AsOnLpt2) {
    Harness h;
    SimUnit unit;
    h.plug(&unit);
    makelookup();
    // Set before call(), since the transfers read these globals when they run.
    dataport = 0x378;
    statusport = 0x379;
    feed(unit, {0x42});
    int16_t got = 0;
    h.call([&] {
        configvelkor(100);
        got = getad0();
    });
    EXPECT_EQ(unit.config_word(), 100);
    EXPECT_EQ(got, 0x42);
}

TEST(SimUnit, CaptureFollowsTheSignalAtTheSamplePeriod) {
    Harness h;
    plat::SignalSpec saw;
    saw.kind = plat::Wave::Sawtooth;
    saw.freq_hz = 200;
    saw.amp_v = 2.0;
    SimUnit unit(saw, plat::RangeSwitch::V2_4);
    h.plug(&unit);
    makelookup();
    h.call([] {
        configvelkor(167);  // 100 us
        armunit();
        datain(data, 1, 640, -1, 1);
    });
    // Sample n is taken n periods after the arm pulse ends.
    for (int n = 0; n < 641; ++n) {
        double t = double(unit.armed_at_us() + uint64_t(n) * 100u) * 1e-6;
        double ph = t * 200.0 - std::floor(t * 200.0);
        double v = 2.0 * (2.0 * ph - 1.0);
        // The code expected is 127 at 0 V, with 128 steps to 2.4 V. At phase 0.75 the saw stands
        // at 1 V, giving 127 + 53.33 = 180.33, so a code of 180 passes. Half a step allows for
        // rounding to a whole code, the rest for floating-point error.
        ASSERT_NEAR(data[n], 127.0 + v * 128.0 / 2.4, 0.5 + 1e-6) << "sample " << n;
    }
}

TEST(SimUnit, SlowAnswersStillArriveWithinTheBounds) {
    Harness h;
    SimUnit unit;
    faults(unit).answer_delay_us = 5000;
    feed(unit, {0x33, 0x44});
    h.plug(&unit);
    makelookup();
    int16_t conv = 0, got = 0;
    h.call([&] {
        configvelkor(207);
        conv = getad0();
        armunit();
        got = datain(data, 1, 4, -1, 1);
    });
    EXPECT_EQ(unitfault, 0);
    EXPECT_EQ(unit.config_word(), 207);
    EXPECT_EQ(conv, 0x33);
    // A request for 4 brings 5 samples, just as 640 fills 641 columns in the capture test.
    EXPECT_EQ(got, 5);
    // The capture starts again from the first fed value, although getad0() has already returned
    // 0x33.
    EXPECT_EQ(data[0], 0x33);
    EXPECT_EQ(data[1], 0x44);
}

}  // namespace
}  // namespace velkor::test

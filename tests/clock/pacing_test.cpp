// The paced clock on a wall clock of the test's own: nothing sleeps, the
// test sees every sleep the clock asks for and moves the wall clock itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "clock/clock.h"

namespace velkor::test {
namespace {

using plat::Clock;

constexpr uint64_t slack = Clock::slack_us;

// Starts well away from 0, as the host's monotonic clock does.
class FakeWall final : public plat::WallClock {
public:
    mutable uint64_t ns = 5'000'000'000'000;
    uint64_t origin = ns;
    // What each read costs, so that a spin on it ends.
    uint64_t per_read_ns = 0;
    // When set, the next sleep returns at once, as one cut short by a signal.
    mutable bool interrupt_next = false;
    mutable std::vector<uint64_t> sleeps_us;  // each sleep asked for, from the wall's time then

    uint64_t now_ns() const override {
        uint64_t t = ns;
        ns += per_read_ns;
        return t;
    }
    void sleep_until_ns(uint64_t deadline) const override {
        sleeps_us.push_back(deadline > ns ? (deadline - ns) / 1000 : 0);
        if (interrupt_next) {
            interrupt_next = false;
            return;
        }
        if (deadline > ns) ns = deadline;
    }
    void move_to_us(uint64_t us) { ns = origin + us * 1000; }
    uint64_t us() const { return (ns - origin) / 1000; }
};

// Platform time charged at once (a long access), with the wall clock at a
// given point since the clock started.
struct ChargeCase {
    std::string name;
    uint64_t wall_us;
    uint64_t charge_us;
    std::vector<uint64_t> sleeps_us;  // what the clock asks to sleep for
};

class ChargePacing : public testing::TestWithParam<ChargeCase> {};

TEST_P(ChargePacing, SleepsForTheDifferenceOnlyWhenAheadByMoreThanTheSlack) {
    const ChargeCase& c = GetParam();
    FakeWall wall;
    Clock clock(Clock::Mode::Paced, wall);
    wall.move_to_us(c.wall_us);
    clock.charge(c.charge_us);
    EXPECT_EQ(wall.sleeps_us, c.sleeps_us);
    EXPECT_EQ(clock.now(), c.charge_us);  // slept or not, the time charged
}

INSTANTIATE_TEST_SUITE_P(
    Clock, ChargePacing,
    testing::Values(ChargeCase{"AheadByMoreThanTheSlack", 0, slack + 1, {slack + 1}},
                    ChargeCase{"AheadByTheSlackExactly", 0, slack, {}},
                    ChargeCase{"AheadOfAWallThatMovedOn", 7000, 7000 + slack + 500, {slack + 500}},
                    ChargeCase{"LevelWithTheWall", 7000, 7000, {}},
                    ChargeCase{"Behind", 50000, 10000, {}}),
    [](const testing::TestParamInfo<ChargeCase>& i) { return i.param.name; });

struct DelayCase {
    std::string name;
    uint64_t wall_us;
    uint16_t delay_ms;
    uint64_t slept_us;  // in all
};

class DelayPacing : public testing::TestWithParam<DelayCase> {};

// A delay sleeps until the wall clock has caught up with its end, in steps
// of at most the slack, so the platform clock never stands further ahead.
TEST_P(DelayPacing, SleepsTheTimeAheadInStepsOfTheSlack) {
    const DelayCase& c = GetParam();
    FakeWall wall;
    Clock clock(Clock::Mode::Paced, wall);
    wall.move_to_us(c.wall_us);
    clock.delay_ms(c.delay_ms);
    uint64_t total = 0;
    for (uint64_t s : wall.sleeps_us) {
        EXPECT_LE(s, slack);
        total += s;
    }
    EXPECT_EQ(total, c.slept_us);
    EXPECT_EQ(clock.now(), c.delay_ms * 1000u);
    EXPECT_EQ(wall.us(), std::max(c.wall_us, clock.now()));
}

INSTANTIATE_TEST_SUITE_P(Clock, DelayPacing,
                         testing::Values(DelayCase{"Ahead", 0, 100, 100000},
                                         DelayCase{"AheadOfAWallPartWayThere", 30000, 100, 70000},
                                         DelayCase{"OneMillisecond", 0, 1, 1000},
                                         DelayCase{"FarBehind", 250000, 100, 0}),
                         [](const testing::TestParamInfo<DelayCase>& i) { return i.param.name; });

// Port accesses of 1 us each, on a host that takes 20 ns for one: the clock
// keeps within the slack of the wall clock all along and has slept, in all,
// the time it ran ahead.
TEST(Clock, PortAccessesStayWithinTheSlackOfTheWall) {
    FakeWall wall;
    wall.per_read_ns = 20;
    Clock clock(Clock::Mode::Paced, wall);
    uint64_t most_ahead = 0;
    for (int i = 0; i < 100000; ++i) {
        clock.charge(1);
        uint64_t w = wall.us();
        if (clock.now() > w) most_ahead = std::max(most_ahead, clock.now() - w);
    }
    EXPECT_LE(most_ahead, slack + 1);
    EXPECT_FALSE(wall.sleeps_us.empty());
    EXPECT_GE(wall.us() + slack + 1, clock.now());
    EXPECT_LE(wall.us(), clock.now());
}

TEST(Clock, ASleepCutShortIsTakenUpAtTheNextAccess) {
    FakeWall wall;
    Clock clock(Clock::Mode::Paced, wall);
    wall.interrupt_next = true;
    clock.charge(slack + 300);
    ASSERT_EQ(wall.sleeps_us, std::vector<uint64_t>{slack + 300});
    EXPECT_EQ(wall.us(), 0u);
    clock.charge(1);
    EXPECT_EQ(wall.sleeps_us, (std::vector<uint64_t>{slack + 300, slack + 301}));
    EXPECT_EQ(wall.us(), slack + 301);
}

TEST(Clock, WaitingForAKeyCatchesUpWithTheWall) {
    FakeWall wall;
    Clock clock(Clock::Mode::Paced, wall);
    clock.charge(300);
    wall.move_to_us(4'000'000);  // four seconds in the menu
    clock.waited();
    EXPECT_EQ(clock.now(), 4'000'000u);
    // From there it paces as before: a long access sleeps its whole length.
    clock.charge(100000);
    EXPECT_EQ(wall.sleeps_us, std::vector<uint64_t>{100000});
}

struct StallCase {
    std::string name;
    uint64_t stall_us;  // the wall clock's jump between two accesses
    uint64_t now_us;    // the platform time after the next access
    std::vector<uint64_t> then_sleeps_us;  // what a 100 ms access then sleeps
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StallPacing : public testing::TestWithParam<StallCase> {};

// The process stopped (SIGSTOP, a suspend) between two accesses: a stall
// longer than stall_us is time that passed for the PC too, as in a key wait,
// so the clock rejoins the wall clock; a shorter one (a busy host) is made up.
TEST_P(StallPacing, ALongStallRejoinsTheWallAShortOneIsMadeUp) {
    const StallCase& c = GetParam();
    FakeWall wall;
    Clock clock(Clock::Mode::Paced, wall);
    clock.charge(300);
    wall.move_to_us(300 + c.stall_us);
    clock.charge(slack);  // past the next look at the wall clock
    EXPECT_EQ(clock.now(), c.now_us);
    EXPECT_TRUE(wall.sleeps_us.empty());
    // Rejoined, it paces as before: a long access sleeps its whole length;
    // still behind, it does not.
    clock.charge(100000);
    EXPECT_EQ(wall.sleeps_us, c.then_sleeps_us);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, StallPacing,
    testing::Values(StallCase{"ThirtySeconds", 30'000'000, 300 + 30'000'000, {100000}},
                    StallCase{"JustOverTheBound", Clock::stall_us + 2300, 300 + Clock::stall_us + 2300, {100000}},
                    StallCase{"HalfASecond", 500'000, slack + 300, {}}),
    [](const testing::TestParamInfo<StallCase>& i) { return i.param.name; });

TEST(Clock, WaitingWhileAheadKeepsThePlatformTime) {
    FakeWall wall;
    Clock clock(Clock::Mode::Paced, wall);
    clock.charge(slack);  // ahead, within the slack
    clock.waited();
    EXPECT_EQ(clock.now(), slack);
}

TEST(Clock, VirtualNeverSleepsNorFollowsTheWall) {
    FakeWall wall;
    Clock clock(Clock::Mode::Virtual, wall);
    clock.delay_ms(1000);
    clock.charge(5);
    wall.move_to_us(9'000'000);
    clock.waited();
    EXPECT_TRUE(wall.sleeps_us.empty());
    EXPECT_EQ(clock.now(), 1'000'005u);
}

TEST(Clock, RealFollowsTheWallAndDelayLastsItsLength) {
    FakeWall wall;
    wall.per_read_ns = 1000;
    Clock clock(Clock::Mode::Real, wall);
    clock.charge(500);  // a port access takes what it takes
    uint64_t before = wall.us();
    clock.delay_ms(10);
    uint64_t after = wall.us();
    EXPECT_GE(after - before, 10000u);
    EXPECT_LT(after - before, 10000u + 50);
    EXPECT_NEAR(double(clock.now()), double(wall.us()), 2);
    ASSERT_FALSE(wall.sleeps_us.empty());
}

}  // namespace
}  // namespace velkor::test

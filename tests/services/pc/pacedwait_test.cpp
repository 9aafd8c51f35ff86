// A person at the keyboard takes their time, and the PC's paced clock must
// take it too: after every wait for a key, whichever function waited, the
// clock has caught up with the wall clock, so the voltmeter that follows
// reads at its own pace and not in a burst that makes up for the wait.
#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "keyboard/keywords.h"
#include "platform.h"
#include "presenter.h"
#include "screens.h"
#include "services/run/run.h"
#include "support/harness.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

namespace key = plat::key;

// A wall clock that moves only when the clock sleeps or the person waits.
class Wall final : public plat::WallClock {
public:
    mutable uint64_t ns = 7'000'000'000'000;
    const uint64_t origin = ns;
    uint64_t now_ns() const override { return ns; }
    void sleep_until_ns(uint64_t deadline) const override {
        if (deadline > ns) ns = deadline;
    }
    uint64_t us() const { return (ns - origin) / 1000; }
};

// Keys pressed at times of the wall clock: a wait for a key lasts until the
// next one is due; keys due together arrive together (typed ahead). Notes
// the wall's time of every voltmeter reading.
class Person final : public plat::Presenter {
public:
    struct Key {
        uint16_t word;
        uint64_t at_us;
    };
    Person(Wall& wall, std::vector<Key> keys) : wall_(wall), keys_(keys.begin(), keys.end()) {}

    void present(const plat::Pc&, const plat::Run& run) override {
        const auto& dvm = run.outputs.dvm;
        if (dvm.open && dvm.n != readings_seen_) {
            readings_seen_ = dvm.n;
            readings_us.push_back(wall_.us());
        }
        if (!dvm.open) readings_seen_ = 0;
    }
    void pump(plat::Pc& pc, const plat::Run&, bool wait) override {
        if (wait) {
            if (keys_.empty()) throw plat::ScriptEnd{};
            uint64_t due = keys_.front().at_us;
            if (due > wall_.us()) wall_.ns = wall_.origin + due * 1000;
            arrived_us.push_back(wall_.us());
        }
        while (!keys_.empty() && keys_.front().at_us <= wall_.us()) {
            pc.keys.push(keys_.front().word);
            keys_.pop_front();
        }
    }
    void tick(plat::Pc&) override {
        if (wall_.us() > 600'000'000) throw plat::TimeLimit{};
    }

    std::vector<uint64_t> readings_us;  // the wall's time of each reading
    std::vector<uint64_t> arrived_us;   // the wall's time each wait for a key ended

private:
    Wall& wall_;
    std::deque<Key> keys_;
    long readings_seen_ = 0;
};

// What the person types before F1 opens the voltmeter: a wait for a key
// (the first start's message, the menu, the port prompt, a typed number)
// lasts 3.5 s; F1 then comes with the last key, typed ahead, or, at the menu,
// is the key waited for.
struct Visit {
    const char* name;
    const char* cfg;  // VELKOR.CFG, or none: the first start's message
    std::vector<Person::Key> keys;
};
void PrintTo(const Visit& v, std::ostream* os) { *os << v.name; }

constexpr uint64_t wait_us = 3'500'000;
constexpr uint64_t at = wait_us;  // the keys after the wait

class KeyWait : public testing::TestWithParam<Visit> {};

TEST_P(KeyWait, LeavesTheClockWithTheWallAndTheVoltmeterAtItsPace) {
    const Visit& v = GetParam();
    WorkDir w(v.cfg);
    Harness h;
    Wall wall;
    h.pc.clock = plat::Clock(plat::Clock::Mode::Paced, wall);
    std::vector<Person::Key> keys = v.keys;
    keys.push_back({key::F1, at});
    keys.push_back({key::Esc, at + 2'000'000});
    keys.push_back({key::F10, at + 2'500'000});
    Person person(wall, keys);
    h.session.presenter = &person;
    EXPECT_EQ(h.run(), 0);

    ASSERT_GE(person.readings_us.size(), 5u) << "two seconds of the voltmeter";
    ASSERT_LE(person.readings_us.size(), 11u) << "two seconds of the voltmeter, not a burst";
    EXPECT_GE(person.readings_us.front(), at + 200'000) << "its first reading 201 ms after it opened";
    for (size_t k = 1; k < person.readings_us.size(); ++k)
        EXPECT_GE(person.readings_us[k] - person.readings_us[k - 1], 200'000u) << "reading " << k;
}

const std::vector<Person::Key> f6_typed = {
    {key::F6, 500'000}, {'1', at}, {'5', at}, {'0', at}, {key::Enter, at}};

INSTANTIATE_TEST_SUITE_P(
    Pc, KeyWait,
    testing::Values(Visit{"FirstStartMessageThenF1TypedAhead", nullptr, {{' ', at}}},
                    Visit{"MenuWaitsForF1", "278\n", {}},
                    Visit{"InfoScreenThenMenuWaitsForF1", "278\n", {{key::F9, 500'000}, {' ', 600'000}}},
                    Visit{"PortPromptThenF1TypedAhead", "278\n", {{key::F8, 500'000}, {'1', at}, {' ', at}}},
                    Visit{"PeriodTypedThenF1TypedAhead", "278\n", f6_typed},
                    Visit{"LevelTypedThenF1TypedAhead", "278\n",
                          {{key::F3, 500'000}, {'0', at}, {'.', at}, {'5', at}, {key::Enter, at}}}),
    [](const auto& i) { return std::string(i.param.name); });

// Each function that waits for a key, called on its own: when it returns,
// the clock stands where the wall clock does.
struct Waiter {
    const char* name;
    void (*call)();
    std::vector<uint16_t> typed;
};
void PrintTo(const Waiter& w, std::ostream* os) { *os << w.name; }

class WaitingCall : public testing::TestWithParam<Waiter> {};

TEST_P(WaitingCall, CatchesUpWithTheWall) {
    const Waiter& c = GetParam();
    Harness h;
    Wall wall;
    h.pc.clock = plat::Clock(plat::Clock::Mode::Paced, wall);
    std::vector<Person::Key> keys;
    uint64_t t = 0;
    for (uint16_t k : c.typed) keys.push_back({k, t += wait_us});
    Person person(wall, keys);
    h.session.presenter = &person;
    EXPECT_EQ(h.call(c.call), 0);
    EXPECT_EQ(person.arrived_us.size(), c.typed.size()) << "a wait for each key";
    EXPECT_EQ(wall.us(), t);
    EXPECT_GE(h.pc.clock.now(), t) << "the clock caught up with the wall";
}

INSTANTIATE_TEST_SUITE_P(
    Pc, WaitingCall,
    testing::Values(Waiter{"Bioskey", [] { velkor::bioskey(0); }, {key::F1}},
                    Waiter{"Getch", [] { velkor::getch(); }, {'x'}},
                    Waiter{"ScanfInteger", [] { int16_t v; velkor::scanf("%d", &v); }, {'4', key::Enter}},
                    Waiter{"ScanfFloat", [] { float v; velkor::scanf("%f", &v); }, {'1', '.', '5', key::Enter}}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test

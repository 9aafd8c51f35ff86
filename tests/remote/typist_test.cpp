// The typist in the whole program, on virtual time: clients' orders carried
// out at the program's own keys, and refused, with the reason, where a
// person's keys or the unit stand in the way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "keyboard/keywords.h"
#include "platform.h"
#include "port/nounit.h"
#include "remote/typist.h"
#include "services/run/snapshot.h"
#include "support/harness.h"
#include "support/signals.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

using plat::scpi::Job;
using plat::scpi::Order;
namespace key = plat::key;
namespace err = plat::scpi::err;
using K = Order::Kind;

// The typist, its orders handed in once the PC's clock reaches a time, as
// a client's come in while the program runs.
struct Later : plat::KeyFeed {
    plat::Typist& typist;
    uint64_t at_us = 0;
    std::vector<std::shared_ptr<Job>> due;
    explicit Later(plat::Typist& t) : typist(t) {}
    std::optional<uint16_t> offer(const plat::Pc& pc, const plat::Run& run, bool waiting) override {
        if (pc.clock.now() >= at_us) {
            for (auto& j : due) typist.submit(j);
            due.clear();
        }
        return typist.offer(pc, run, waiting);
    }
};

struct Rig {
    WorkDir w;
    Harness h;
    plat::SnapshotBoard board;
    plat::Typist typist{board, nullptr};
    Later later{typist};
    std::vector<std::shared_ptr<Job>> jobs;
    explicit Rig(plat::PortDevice* unit = nullptr) {
        if (unit) h.plug(unit);
        h.session.board = &board;
        h.pc.feed = &later;
    }
    void order(std::vector<Order> orders, uint64_t at_us = 0) {
        later.at_us = at_us;
        for (const Order& o : orders) {
            jobs.push_back(std::make_shared<Job>(o));
            later.due.push_back(jobs.back());
        }
    }
    // The person leaves with F10 long after every order could be done.
    int run(uint64_t end_us = 60'000'000) {
        h.keys.add(key::F10, end_us);
        return h.run();
    }
};

TEST(Typist, SettingsAreTheMenusOwnKeys) {
    Rig r;
    plat::scpi::MenuSettings want{.mode = 2, .level = -0.125, .rising = false, .position = 1, .period_us = 60};
    r.order({{K::Mode, 2}, {K::Level, -0.125}, {K::Slope, 0}, {K::Position, 1}, {K::Period, 60}});
    EXPECT_EQ(r.run(), 0);
    for (const auto& j : r.jobs) {
        EXPECT_TRUE(j->done);
        EXPECT_EQ(j->error.code, err::none) << j->error.info;
    }
    EXPECT_EQ(r.h.line(7), "                        F2  - SCOPE mode : NORM");
    EXPECT_EQ(r.h.line(8), "                        F3  - TRIGGER level : -0.12");
    EXPECT_EQ(r.h.line(9), "                        F4  - TRIGGER slope : -");
    EXPECT_EQ(r.h.line(10), "                        F5  - TRIGGER position : 1/8");
    EXPECT_EQ(r.h.line(11), "                        F6  - ACQUISITION period :  60 uS  Frequency 16.67 KHz");
    plat::scpi::MenuSettings got = r.typist.settings();
    EXPECT_EQ(got.mode, want.mode);
    EXPECT_EQ(got.level, want.level) << "the level typed, not the menu's two decimals";
    EXPECT_EQ(got.rising, want.rising);
    EXPECT_EQ(got.position, want.position);
    EXPECT_EQ(got.period_us, want.period_us);
    EXPECT_EQ(r.typist.period_sent(), 60);
}

TEST(Typist, ResetGivesAFreshStartsSettings) {
    Rig r;
    r.order({{K::Mode, 1}, {K::Level, 1}, {K::Slope, 0}, {K::Position, 7}, {K::Period, 200}, {K::Reset}});
    EXPECT_EQ(r.run(), 0);
    EXPECT_EQ(r.jobs.back()->error.code, err::none) << r.jobs.back()->error.info;
    EXPECT_EQ(r.h.line(7), "                        F2  - SCOPE mode : CONTINOUS");
    EXPECT_EQ(r.h.line(8), "                        F3  - TRIGGER level :  0.00");
    EXPECT_EQ(r.h.line(9), "                        F4  - TRIGGER slope : +");
    EXPECT_EQ(r.h.line(10), "                        F5  - TRIGGER position : 4/8");
    EXPECT_EQ(r.h.line(11), "                        F6  - ACQUISITION period : 100 uS  Frequency 10.00 KHz");
}

TEST(Typist, AReadingIsTheVoltmetersThenBackToTheMenu) {
    plat::SimUnit unit(dc(0.5));
    Rig r(&unit);
    r.order({{K::Read}});
    EXPECT_EQ(r.run(), 0);
    ASSERT_TRUE(r.jobs[0]->done);
    EXPECT_EQ(r.jobs[0]->error.code, err::none);
    EXPECT_NEAR(r.jobs[0]->value, 0.5, 2.4 / 128);
    EXPECT_EQ(r.h.line(1), "                        MORLESK VELKOR Rev 1.0");
}

TEST(Typist, ATraceInContinousReturnsToTheMenuAndInSingleStaysOnView) {
    plat::SimUnit unit(dc(0.5));
    Rig r(&unit);
    r.order({{K::Digitize}});
    r.h.keys.add(key::F9, 20'000'000);
    r.h.keys.add(key::Esc, 21'000'000);
    EXPECT_EQ(r.run(30'000'000), 0);
    EXPECT_EQ(r.jobs[0]->error.code, err::none) << r.jobs[0]->error.info;
    EXPECT_GE(r.board.latest()->counts.passes, 1u);

    plat::SignalSpec sine;  // crosses 0 V rising, as SINGLE's trigger at 0 V wants
    plat::SimUnit unit2(sine);
    Rig single(&unit2);
    single.order({{K::Mode, 1}, {K::Digitize}});
    // Still on the scope when the person looks: their key closes it.
    bool scope_up = false;
    single.h.keys.add(key::Esc, 20'000'000);
    EXPECT_EQ(single.run(30'000'000), 0);
    scope_up = single.board.latest()->counts.passes == 1;
    EXPECT_TRUE(scope_up);
    EXPECT_EQ(single.jobs[1]->error.code, err::none) << single.jobs[1]->error.info;
}

// What the program cannot take now, said why; the screen left as it was.
TEST(Typist, OrdersThatCannotBeTakenNowSayWhy) {
    struct Case {
        const char* what;
        std::vector<uint16_t> person;  // typed first, at time 0
        Order order;
        int code;
        const char* why;
    };
    const Case cases[] = {
        {"a person at F3's prompt", {key::F3, *key::ascii('1')}, {K::Mode, 1}, err::execution, "typing"},
        {"a person at F8's prompt", {key::F8}, {K::Slope, 0}, err::execution, "port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig r;
        for (uint16_t k : c.person) r.h.keys.add(k, 0);
        r.order({c.order}, 1'000'000);
        r.h.keys.add(*key::ascii('2'), 10'000'000);  // the person goes on: an entry, or LPT2
        r.h.keys.add(key::Enter, 10'000'000);
        EXPECT_EQ(r.run(20'000'000), 0);
        ASSERT_TRUE(r.jobs[0]->done);
        EXPECT_EQ(r.jobs[0]->error.code, c.code);
        EXPECT_NE(r.jobs[0]->error.info.find(c.why), std::string::npos) << r.jobs[0]->error.info;
    }
}

TEST(Typist, AUnitThatDoesNotAnswerIsAHardwareErrorAndItsMessageStays) {
    plat::NoUnit none;
    Rig r(&none);
    r.order({{K::Period, 60}});
    r.h.keys.add(' ', 20'000'000);  // the person reads the message and goes on
    EXPECT_EQ(r.run(30'000'000), 0);
    ASSERT_TRUE(r.jobs[0]->done);
    EXPECT_EQ(r.jobs[0]->error.code, err::hardware);
    EXPECT_EQ(r.jobs[0]->error.info, "Unit not responding - check cable and port - press any key");
}

TEST(Typist, AnAbandonedOrderIsNotStarted) {
    Rig r;
    r.order({{K::Mode, 1}});
    r.jobs[0]->abandoned = true;
    EXPECT_EQ(r.run(), 0);
    EXPECT_FALSE(r.jobs[0]->done);
    EXPECT_EQ(r.h.line(7), "                        F2  - SCOPE mode : CONTINOUS");
}

}  // namespace
}  // namespace velkor::test

namespace velkor::test {
namespace {

// A trace whose frame could not be saved: the run lost it, and the order
// says so.
TEST(Typist, WhatTheRunLostDuringAnOrderIsItsError) {
    plat::SimUnit unit(dc(0.5));
    Rig r(&unit);
    r.h.session.outputs.save_dir = r.w.file("gone");  // never made: no frame can be written there
    r.order({{K::Digitize}});
    EXPECT_EQ(r.run(30'000'000), 0);
    ASSERT_TRUE(r.jobs[0]->done);
    EXPECT_EQ(r.jobs[0]->error.code, err::execution);
    ASSERT_FALSE(r.h.session.report.losses().empty());
    EXPECT_EQ(r.jobs[0]->error.info, r.h.session.report.losses().back());
}

}  // namespace
}  // namespace velkor::test

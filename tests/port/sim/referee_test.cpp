// The referee against wrong programs: each is the link's own exchange with
// one thing done wrong, and each must leave its breach, with its reason, at
// the access that made it. The link as built must leave none.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "link.h"
#include "link/rig.h"
#include "platform.h"
#include "port/sim/referee.h"
#include "settings.h"

namespace velkor::test {
namespace {

using plat::Rule;

// How a wrong program departs from the protocol; the defaults are right.
struct Wrong {
    // Used by the attention, conversion and arm pulses alike. The write that ends a pulse costs a
    // microsecond of its own, so 95 here is reported as 95.001 ms.
    uint16_t pulse_ms = 100;
    // Zero leaves the delay out, so the next access comes one microsecond after the pulse ends.
    uint16_t settle_ms = 1;     // after the attention pulse
    bool set_up = true;         // D4 (configuration) or D5 (conversion) changed before D7 falls
    bool await_answer = true;
    bool await_rest = true;     // after every release but a conversion's last
    bool await_ready = true;    // status bit 4 after the arm pulse
    // A capture asks for the low nibble with 0x7F, then for the high one with 0x77; the two differ
    // in D3 alone.
    uint8_t low_request = 0x7F;
    uint8_t high_request = 0x77;
};

void put(uint8_t v) { outportb(uint16_t(dataport), v); }
// Bit 3 of the status port carries the handshake: low is the unit's answer to a request, high is
// its rest after the release.
void answer(const Wrong& w) {
    if (w.await_answer) waitstatus(0x08, 0x00);
}
void rest(const Wrong& w) {
    if (w.await_rest) waitstatus(0x08, 0x08);
}

// D5 is low for the length of the pulse and goes high again with 0xF0. The configuration and the
// range read both start this way, and the settling time counts from that release.
void attention(const Wrong& w) {
    put(0xD0);
    delay(w.pulse_ms);
    put(0xF0);
    if (w.settle_ms) delay(w.settle_ms);
}

// Sends the low eight bits of the word, lowest first, each on D4 with a handshake of its own. 0x5A
// goes out as 0, 1, 0, 1, 1, 0, 1, 0, so its first request is 0x60 and its second 0x70.
void config(const Wrong& w, int word) {
    attention(w);
    for (int mask = 1; mask <= 128; mask <<= 1) {
        const uint8_t bit = (word & mask) ? 0x10 : 0x00;
        // Puts D4 in place while D7 is still high, so that the request after it changes D7 alone.
        // After a release of 0xF0 a 1 bit is already in place, so leaving this out shows at a 0
        // bit.
        if (w.set_up) put(uint8_t(0xE0 | bit));
        put(uint8_t(0x60 | bit));
        answer(w);
        put(0xF0);
        rest(w);
    }
    inportb(uint16_t(statusport));
}

void range(const Wrong& w) {
    attention(w);
    inportb(uint16_t(statusport));
}

// 0xC0 holds D5 and D4 low. The 0xE0 after the delay both ends the pulse and sets up the first
// nibble's request; each nibble is then read between the unit's answer and the release.
void conversion(const Wrong& w) {
    put(0xC0);
    delay(w.pulse_ms);
    if (w.set_up) put(0xE0);
    for (int nibble = 0; nibble < 2; ++nibble) {
        put(0x60);
        answer(w);
        inportb(uint16_t(statusport));
        put(0xE0);
        if (nibble == 0) rest(w);
    }
}

// A wrong request or a missing wait repeats in all twenty rounds but already shows in the first,
// and the test compares only the first breach.
void capture(const Wrong& w) {
    put(0xDF);
    delay(w.pulse_ms);
    put(0xFF);
    if (w.await_ready) waitstatus(0x10, 0x10);
    for (int n = 0; n < 20; ++n) {
        put(w.low_request);
        answer(w);
        put(0xFF);
        rest(w);
        put(w.high_request);
        answer(w);
        put(0xFF);
        rest(w);
    }
}

struct WrongCase {
    const char* name;
    std::function<void()> program;
    Rule rule;
    const char* reason;  // the first breach's, exactly
    // An int rather than a byte, so that -1 cannot be mistaken for a written value.
    int at;              // the value written at that breach, or -1: at a read
};

std::string case_name(const testing::TestParamInfo<WrongCase>& i) { return i.param.name; }
void PrintTo(const WrongCase& c, std::ostream* os) { *os << c.name; }

class WrongProgram : public testing::TestWithParam<WrongCase> {};

TEST_P(WrongProgram, LeavesItsBreachAtTheAccessThatMadeIt) {
    const WrongCase& c = GetParam();
    Rig r;
    r.unit.referee().allow(c.rule);  // the harness fails the test on any other breach
    r.h.call(c.program);
    const plat::Referee& ref = r.unit.referee();
    // Has to stop the test when nothing was recorded, since front() of an empty list is undefined.
    // One breach or more will do, because a program may repeat its mistake.
    ASSERT_GE(ref.count(c.rule), 1u);
    const plat::Breach& first = ref.breaches().front();
    EXPECT_EQ(first.rule, c.rule);
    EXPECT_EQ(first.reason, c.reason);
    // Every access costs a microsecond: the time names one access.
    const Access* at = nullptr;
    for (const Access& a : r.rec.log)
        if (a.t == first.t_us) at = &a;
    ASSERT_NE(at, nullptr) << "no access at " << first.t_us << " us";
    // For a read only the direction is checked; a write must also carry the expected value.
    EXPECT_EQ(at->write, c.at >= 0);
    if (c.at >= 0) {
        EXPECT_EQ(at->value, c.at);
    }
}

// Starts from the right program and changes only what the case names. The result is a temporary,
// which lives until the exchange it is passed to has returned.
Wrong with(std::function<void(Wrong&)> change) {
    Wrong w;
    change(w);
    return w;
}

// The words are chosen by their lowest bit. 0x5A starts with a 0, which makes a missing set-up
// visible; 0xA7 starts with a 1, so its first request is 0x70. With no settling time that request
// comes 0.002 ms after the pulse, because the set-up write lies between, while the range read
// follows at 0.001 ms.
INSTANTIATE_TEST_SUITE_P(
    Referee, WrongProgram,
    testing::Values(
        WrongCase{"ConfigBitWithoutSetUp", [] { config(with([](Wrong& w) { w.set_up = false; }), 0x5A); },
                  Rule::SetUp,
                  "configuration bit request 0x60 not set up: the write before it was 0xF0, not 0xE0", 0x60},
        WrongCase{"ConfigNoRestWait", [] { config(with([](Wrong& w) { w.await_rest = false; }), 0x5A); },
                  Rule::Rest, "request 0x70 with no read of the unit's rest since the release", 0x70},
        WrongCase{"ConversionNoRestWait", [] { conversion(with([](Wrong& w) { w.await_rest = false; })); },
                  Rule::Rest, "request 0x60 while the unit's answer is still low (no rest wait)", 0x60},
        WrongCase{"CaptureNoRestWait", [] { capture(with([](Wrong& w) { w.await_rest = false; })); }, Rule::Rest,
                  "request 0x77 while the unit's answer is still low (no rest wait)", 0x77},
        WrongCase{"AttentionPulse95ms", [] { range(with([](Wrong& w) { w.pulse_ms = 95; })); }, Rule::Pulse,
                  "attention pulse 0xD0 held 95.001 ms: shorter than 100 ms", 0xF0},
        WrongCase{"ConfigPulse90ms", [] { config(with([](Wrong& w) { w.pulse_ms = 90; }), 0xA7); }, Rule::Pulse,
                  "attention pulse 0xD0 held 90.001 ms: shorter than 100 ms", 0xF0},
        WrongCase{"ConversionPulse95ms", [] { conversion(with([](Wrong& w) { w.pulse_ms = 95; })); }, Rule::Pulse,
                  "conversion pulse 0xC0 held 95.001 ms: shorter than 100 ms", 0xE0},
        WrongCase{"ArmPulse90ms", [] { capture(with([](Wrong& w) { w.pulse_ms = 90; })); }, Rule::Pulse,
                  "arm pulse 0xDF held 90.001 ms: shorter than 100 ms", 0xFF},
        WrongCase{"RangeReadAtOnce", [] { range(with([](Wrong& w) { w.settle_ms = 0; })); }, Rule::Settle,
                  "range read 0.001 ms after the attention pulse: sooner than 1 ms", -1},
        WrongCase{"ConfigBitAtOnce", [] { config(with([](Wrong& w) { w.settle_ms = 0; }), 0xA7); }, Rule::Settle,
                  "first configuration bit 0.002 ms after the attention pulse: sooner than 1 ms", 0x70},
        WrongCase{"CaptureBeforeReady", [] { capture(with([](Wrong& w) { w.await_ready = false; })); }, Rule::Ready,
                  "capture request 0x7F before the unit showed ready", 0x7F},
        WrongCase{"CaptureLowRequestD4Low", [] { capture(with([](Wrong& w) { w.low_request = 0x6F; })); },
                  Rule::Request, "capture request 0x6F: not 0x7F or 0x77", 0x6F},
        WrongCase{"CaptureHighRequestD4Low", [] { capture(with([](Wrong& w) { w.high_request = 0x67; })); },
                  Rule::Request, "capture request 0x67: not 0x7F or 0x77", 0x67},
        WrongCase{"CaptureLowRequestD0ToD2Low", [] { capture(with([](Wrong& w) { w.low_request = 0x78; })); },
                  Rule::Request, "capture request 0x78: not 0x7F or 0x77", 0x78},
        WrongCase{"CaptureWithCommandRequests",
                  [] {
                      // The low nibble is asked for first, so the first breach names 0x70 and not
                      // 0x60.
                      capture(with([](Wrong& w) {
                          w.low_request = 0x70;
                          w.high_request = 0x60;
                      }));
                  },
                  Rule::Request, "capture request 0x70: not 0x7F or 0x77", 0x70},
        WrongCase{"CaptureHighNibbleFirst",
                  [] {
                      // Both values are proper capture requests; only their order is wrong, and
                      // the breach falls on the very first one.
                      capture(with([](Wrong& w) {
                          w.low_request = 0x77;
                          w.high_request = 0x7F;
                      }));
                  },
                  Rule::Request, "capture request 0x77 for a high nibble before its low nibble", 0x77},
        WrongCase{"ConversionNoAnswerWait", [] { conversion(with([](Wrong& w) { w.await_answer = false; })); },
                  Rule::Answer, "release 0xE0 before a read showed the unit's answer", 0xE0},
        WrongCase{"RequestWithNoExchange", [] { put(0x7F); }, Rule::Request, "request 0x7F with no exchange open",
                  0x7F},
        WrongCase{"PatternNotInTheProtocol",
                  [] {
                      // The pulse has its full length, so the write that ends it is at fault for
                      // its value alone.
                      put(0xD0);
                      delay(100);
                      put(0xF1);
                  },
                  Rule::Pattern, "wrote 0xF1: not one of the protocol's patterns", 0xF1},
        WrongCase{"ThirdConversionNibble",
                  [] {
                      // The right conversion ends on its release with no rest wait, and the extra
                      // request follows at once. It must breach Request only, as the harness would
                      // fail the test on a Rest breach.
                      conversion(Wrong{});
                      put(0x60);
                  },
                  Rule::Request, "conversion request after its two nibbles", 0x60}),
    case_name);

// The link's own exchanges, however fast or slow the unit, breach nothing:
// the harness would fail the run on any breach, and the referee saw it all.
class RightProgram : public testing::TestWithParam<uint32_t> {};

TEST_P(RightProgram, LeavesNoBreach) {
    Rig r;
    faults(r.unit).answer_delay_us = GetParam();
    // Configuration, conversion and capture follow one another in a single run, so the referee
    // must also tell where one exchange ends and the next begins.
    r.h.call([] {
        configvelkor(167);
        getconfig();
        getad0();
        getconfig();
        armunit();
        datain(data, 81, 560, 127, 1);
        armunit();
        datain(data, 1, 640, -1, 1);
        getad0();
    });
    EXPECT_EQ(unitfault, 0);
    EXPECT_EQ(r.unit.referee().count(), 0u);
    // A run that did nothing would leave no breach either; the length of the log shows that the
    // exchanges took place.
    EXPECT_GT(r.rec.log.size(), 5000u) << "both captures ran";
}

INSTANTIATE_TEST_SUITE_P(Referee, RightProgram, testing::Values(0u, 1u, 2u, 6u, 500u),
                         [](const auto& i) { return "answer_in_" + std::to_string(i.param) + "us"; });

// The record: every breach counted, the first ones kept, each told as it
// happens; a power-on forgets the exchange but not the record.
TEST(Referee, CountsEveryBreachKeepsTheFirstAndTellsEachAtOnce) {
    plat::Referee ref;
    uint64_t told = 0;
    uint64_t last_t = 0;
    ref.on_breach = [&](const plat::Breach& b) {
        ++told;
        last_t = b.t_us;
    };
    // Five more than the referee keeps, so the count and the kept list must differ. 0x01 is not a
    // pattern of the protocol, so each write is one breach, stamped with its own t.
    const uint64_t n = plat::Referee::kept + 5;
    for (uint64_t t = 1; t <= n; ++t) ref.write(0x01, false, t);
    EXPECT_EQ(ref.count(), n);
    EXPECT_EQ(ref.count(Rule::Pattern), n);
    EXPECT_EQ(ref.breaches().size(), plat::Referee::kept);
    // The oldest breaches stay and later ones are only counted; a list that dropped its oldest
    // would start at 6.
    EXPECT_EQ(ref.breaches().front().t_us, 1u);
    EXPECT_EQ(told, n);
    EXPECT_EQ(last_t, n);
    EXPECT_EQ(ref.held(), n);
    // held() leaves out breaches of allowed rules, including those recorded before the rule was
    // allowed.
    ref.allow(Rule::Pattern);
    EXPECT_EQ(ref.held(), 0u);
    EXPECT_EQ(ref.count(), n) << "allowed, still recorded";

    // Cuts the power during an attention pulse. The 0x7F that follows must then count as a request
    // with no exchange open, and not as the end of that pulse.
    ref.write(0xD0, false, 1000);
    ref.power_on();
    ref.write(0x7F, false, 200000);  // the pulse died with the power
    EXPECT_EQ(ref.count(Rule::Request), 1u);
    EXPECT_EQ(ref.count(Rule::Pulse), 0u);
}

}  // namespace
}  // namespace velkor::test

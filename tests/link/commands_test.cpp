/*
 * Runs the link commands against the simulated unit and judges them by the accesses that reached
 * the port as well as by what they return. It covers sending the configuration byte, querying the
 * range switch and making a single conversion. The usual path is to set up the unit in a Rig,
 * issue the command inside h.call, then compare the recorded log and the unit's own state with the
 * expected values. The commands open with a pulse, so the first two writes in a log are its start
 * and its release, and the bits, reads or requests come after them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/keywords.h"
#include "rig.h"
#include "settings.h"
#include "support/names.h"

namespace velkor::test {
namespace {

using plat::RangeSwitch;

// ---- configuration transfer ----

struct ConfigCase {
    // Only the low byte is sent: 300 is 0x12C, so 0x2C goes out and the unit ends up holding 44.
    int16_t count;
    const char* bits;  // as sent, first bit first
    int word;          // what the unit ends up holding
};

class ConfigTransfer : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigTransfer, SendsTheLowByteLsbFirst) {
    Rig r;
    r.h.call([] { configvelkor(GetParam().count); });

    std::vector<uint8_t> want = {0xD0, 0xF0};
    // A bit takes three writes: set-up, request and release. Bit 4 carries the value (0xF0 for 1,
    // 0xE0 for 0), the request drops bit 7 with the value still held (0x70 or 0x60), and the
    // release returns to 0xF0 in both cases.
    for (const char* b = GetParam().bits; *b; ++b) {
        if (*b == '1') want.insert(want.end(), {0xF0, 0x70, 0xF0});
        else want.insert(want.end(), {0xE0, 0x60, 0xF0});
    }
    EXPECT_EQ(r.rec.writes(), want);
    EXPECT_EQ(r.unit.config_word(), GetParam().word);
    // The period in microseconds is 267 minus the word, so 167 gives 100 and 44 gives 223.
    EXPECT_EQ(r.unit.sample_period_us(), uint32_t(267 - GetParam().word));
    EXPECT_EQ(unitfault, 0);
    for (const Access& a : r.rec.log) EXPECT_EQ(a.port, a.write ? 0x278 : 0x279);

    // The pulse lasts 100 ms, and the first bit follows 1 ms after it.
    const auto& log = r.rec.log;
    // The entries indexed below are the pulse's start, its release and the first bit's set-up; a
    // shorter log ends the test here instead of being indexed past its end.
    ASSERT_GE(log.size(), 3u);
    EXPECT_GE(log[1].t - log[0].t, 100000u);
    EXPECT_GE(log[2].t - log[1].t, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Link, ConfigTransfer,
                         testing::Values(ConfigCase{167, "11100101", 167},
                                         ConfigCase{0, "00000000", 0},
                                         ConfigCase{300, "00110100", 44}),
                         [](const auto& i) { return "count_" + case_name(std::to_string(i.param.count)); });

// Goes through the menu instead of calling configvelkor. The keys are queued before run starts;
// the typed 60 must reach the unit as 267 - 60 = 207, while period keeps the microseconds.
TEST(ConfigTransfer, MenuPeriodSixtySendsTwoHundredSeven) {
    WorkDir dir;  // a VELKOR.CFG for LPT2: the menu starts without the missing-file message
    Rig r;
    r.h.keys.add(plat::key::F6);
    r.h.keys.add_text("60");
    r.h.keys.add(plat::key::Enter);
    r.h.run();
    EXPECT_EQ(r.unit.config_word(), 207);
    EXPECT_EQ(r.unit.sample_period_us(), 60u);
    EXPECT_EQ(period, 60);
}

// ---- range query ----

struct RangeCase {
    RangeSwitch position;
    int code;
    float volts;
};

class RangeQuery : public testing::TestWithParam<RangeCase> {};

// A query sends no bits: the log must hold the two pulse writes and a single status read, so
// log[2] below is that read.
TEST_P(RangeQuery, ReadsTheSwitchOneMillisecondAfterThePulse) {
    Rig r;
    r.unit.set_range(GetParam().position);
    int16_t status = 0;
    r.h.call([&] { status = getconfig(); });
    EXPECT_EQ(status & 0x30, GetParam().code);
    EXPECT_EQ(rangevolts(status), GetParam().volts);

    const auto& log = r.rec.log;
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(r.rec.writes(), (std::vector<uint8_t>{0xD0, 0xF0}));
    EXPECT_GE(log[2].t - log[1].t, 1000u);
    EXPECT_LT(log[2].t - log[1].t, 1100u);
}

INSTANTIATE_TEST_SUITE_P(Link, RangeQuery,
                         testing::Values(RangeCase{RangeSwitch::V12, 0x30, 12.0f},
                                         RangeCase{RangeSwitch::V6, 0x10, 6.0f},
                                         RangeCase{RangeSwitch::V2_4, 0x00, 2.4f}),
                         [](const auto& i) { return "range_" + number_name(plat::full_scale(i.param.position)); });

// Moves the switch between queries on the same unit, so a range code remembered from an earlier
// query would fail.
TEST(RangeQuery, FollowsTheSwitchWhenItMoves) {
    Rig r;
    std::vector<int> codes;
    r.h.call([&] {
        for (RangeSwitch s : {RangeSwitch::V6, RangeSwitch::V12, RangeSwitch::V2_4}) {
            r.unit.set_range(s);
            codes.push_back(getconfig() & 0x30);
        }
    });
    EXPECT_EQ(codes, (std::vector<int>{0x10, 0x30, 0x00}));
}

TEST(RangeLookup, EveryCodeHasItsFullScale) {
    // Bits 4 and 5 alone decide. 0xDF masked with 0x30 is 0x10 and gives 6 V; 0xEF leaves 0x20 and
    // 0x4C leaves 0x00, which both give 2.4 V.
    struct {
        int16_t status;
        float volts;
    } table[] = {{0x30, 12.0f}, {0x10, 6.0f}, {0x20, 2.4f}, {0x00, 2.4f},
                 {0xFF, 12.0f}, {0xDF, 6.0f}, {0xEF, 2.4f}, {0x4C, 2.4f}};
    for (auto c : table) EXPECT_EQ(rangevolts(c.status), c.volts) << "status " << c.status;
}

// ---- single conversion ----

struct ConvCase {
    // The pins do not show the nibble directly; the lookup table translates them. For 0x5A the low
    // nibble 0xA is read as 0xE and the high nibble 5 as 1.
    uint8_t code;
    int low_pins;   // high nibble of the read the low nibble is taken from
    int high_pins;  // the same for the high nibble
};

class Conversion : public testing::TestWithParam<ConvCase> {};

// Both passes expect the same code. With late_nibble set, taking the nibble from the answering
// read itself would give a wrong byte, so the value has to come from a further read.
TEST_P(Conversion, AssemblesTheByteFromTheReadsAfterTheAnswers) {
    for (bool late : {false, true}) {
        Rig r;
        faults(r.unit).late_nibble = late;  // the answering read shows a wrong nibble
        feed(r.unit, {GetParam().code});
        int16_t got = -1;
        r.h.call([&] { got = getad0(); });
        EXPECT_EQ(got, GetParam().code) << "late nibble " << late;
        EXPECT_EQ(unitfault, 0);
        EXPECT_EQ(portval, 0xE0);
        // Pulse and release, then request and release for the low nibble, and the same again for
        // the high one.
        EXPECT_EQ(r.rec.writes(), (std::vector<uint8_t>{0xC0, 0xE0, 0x60, 0xE0, 0x60, 0xE0}));

        // The nibble reads: the last read before each release.
        std::vector<int> nibbles;
        const auto& log = r.rec.log;
        // The release that ends the pulse follows a write, not a read, so the test on log[k - 1]
        // leaves it out and just the two nibble reads remain, low one first.
        for (size_t k = 1; k < log.size(); ++k)
            if (log[k].write && log[k].value == 0xE0 && !log[k - 1].write) nibbles.push_back(log[k - 1].value >> 4);
        EXPECT_EQ(nibbles, (std::vector<int>{GetParam().low_pins, GetParam().high_pins}));
        ASSERT_GE(log.size(), 2u);
        EXPECT_GE(log[1].t - log[0].t, 100000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Link, Conversion,
                         testing::Values(ConvCase{0x7F, 0x7, 0x3}, ConvCase{0xFF, 0x7, 0x7},
                                         ConvCase{0x00, 0x8, 0x8}, ConvCase{0x80, 0x8, 0xC},
                                         ConvCase{0x5A, 0xE, 0x1}),
                         [](const auto& i) { return "code_" + hex_digits(i.param.code); });

struct VoltCase {
    RangeSwitch position;
    double volts;
    // Zero volts sits mid-scale and the fraction is dropped: 0.6 V on 2.4 V is 0.625 of the span,
    // 159.375, so 159; -6 V on 12 V is 63.75, so 63. Inputs beyond the range stop at 0 or 255.
    int code;
};

class ConversionOfSignal : public testing::TestWithParam<VoltCase> {};

TEST_P(ConversionOfSignal, GivesTheCodeOfTheInputOnItsRange) {
    Rig r;
    r.unit.set_range(GetParam().position);
    plat::SignalSpec dc;
    dc.kind = plat::Wave::Dc;
    dc.offset_v = GetParam().volts;
    r.unit.set_signal(dc);
    int16_t got = -1;
    r.h.call([&] { got = getad0(); });
    EXPECT_EQ(got, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Link, ConversionOfSignal,
                         testing::Values(VoltCase{RangeSwitch::V2_4, 0.6, 159}, VoltCase{RangeSwitch::V6, 3.0, 191},
                                         VoltCase{RangeSwitch::V12, -6.0, 63}, VoltCase{RangeSwitch::V2_4, 5.0, 255},
                                         VoltCase{RangeSwitch::V2_4, -5.0, 0}, VoltCase{RangeSwitch::V12, 0.0, 127}),
                         [](const auto& i) {
                             // The range alone would repeat, and test names within a suite must be
                             // unique, so the voltage is added.
                             return "range_" + number_name(plat::full_scale(i.param.position)) + "_volts_" +
                                    number_name(i.param.volts);
                         });

}  // namespace
}  // namespace velkor::test

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rig.h"
#include "support/names.h"

namespace velkor::test {
namespace {

constexpr int never = -1;

std::vector<uint8_t> ramp(int n) {
    std::vector<uint8_t> v;
    for (int k = 0; k < n; ++k) v.push_back(uint8_t(k * 7 + 3));
    return v;
}

TEST(Capture, PostZeroTouchesNoPort) {
    Rig r;
    int16_t got = -9;
    r.h.call([&] { got = datain(data, 5, 0, 100, 1); });
    EXPECT_EQ(got, 0);
    EXPECT_TRUE(r.rec.log.empty());
}

TEST(Capture, FreeRunningFillsSlotsZeroTo640) {
    Rig r;
    auto codes = ramp(2000);
    feed(r.unit, codes);
    std::fill(std::begin(data), std::end(data), uint8_t(0xEE));
    int16_t got = -9;
    r.h.call([&] {
        armunit();
        got = datain(data, 1, 640, -1, 1);
    });
    EXPECT_EQ(got, 641);
    EXPECT_TRUE(std::equal(data, data + 641, codes.begin()));
    EXPECT_TRUE(std::all_of(data + 641, data + 1024, [](uint8_t v) { return v == 0xEE; }));
    EXPECT_EQ(r.unit.samples_requested(), 641);
    EXPECT_EQ(r.rec.last_write()->value, 0xFF);
    EXPECT_EQ(unitfault, 0);

    // Arm pulse, then per sample: low request, release, high request, release.
    auto w = r.rec.writes();
    ASSERT_EQ(w.size(), 2u + 4u * 641u);
    EXPECT_EQ(w[0], 0xDF);
    EXPECT_EQ(w[1], 0xFF);
    for (size_t k = 2; k < w.size(); k += 4)
        ASSERT_EQ((std::vector<uint8_t>(w.begin() + long(k), w.begin() + long(k) + 4)),
                  (std::vector<uint8_t>{0x7F, 0xFF, 0x77, 0xFF}))
            << "sample " << (k - 2) / 4;
}

TEST(Capture, SamplesArePacedByTheUnitsPeriod) {
    Rig r;
    uint64_t start = 0, end = 0;
    r.h.call([&] {
        configvelkor(207);  // 60 us
        armunit();
        start = r.unit.armed_at_us();
        datain(data, 1, 640, -1, 1);
        end = r.now();
    });
    EXPECT_EQ(r.unit.sample_period_us(), 60u);
    EXPECT_GE(end - start, 640u * 60u);
    EXPECT_LT(end - start, 641u * 60u + 100u);
    for (int n = 0; n < 641; ++n) ASSERT_EQ(data[n], r.unit.capture_code(n)) << "sample " << n;
}

struct TrigCase {
    const char* name;
    int16_t pre;
    std::vector<uint8_t> codes;  // from the first sample; repeated by the unit
    int16_t trig;
    int16_t slope;
    int fires;  // index of the firing sample, or never
};

class Trigger : public testing::TestWithParam<TrigCase> {};

TEST_P(Trigger, FiresWhereTheSlopeCrossesTheLevel) {
    const TrigCase& c = GetParam();
    Rig r;
    feed(r.unit, c.codes);
    r.h.keys.add(0x1C0D, 0);  // lets a search that never fires end
    const int16_t post = 5;
    int16_t got = -9;
    r.h.call([&] {
        armunit();
        got = datain(data, c.pre, post, c.trig, c.slope);
    });
    if (c.fires == never) {
        EXPECT_EQ(got, DATAIN_KEY);
        EXPECT_EQ(r.unit.samples_requested(), c.pre + DATAIN_KEYEVERY);
        EXPECT_FALSE(r.h.pc.keys.empty());  // the key is left for the screen
        return;
    }
    EXPECT_EQ(got, c.fires + 1 + post);
    EXPECT_EQ(data[(got - 1 - post) & 0x3FF], c.codes[size_t(c.fires) % c.codes.size()]);
    EXPECT_EQ(r.unit.samples_requested(), c.fires + 1 + post);
}

INSTANTIATE_TEST_SUITE_P(
    Link, Trigger,
    testing::Values(TrigCase{"rising", 1, {50, 120, 120, 90, 100, 101, 10, 10}, 100, 1, 5},
                    TrigCase{"falling", 1, {50, 80, 100, 99, 200, 200}, 100, 0, 3},
                    TrigCase{"no_pre", 0, {90, 101, 0, 0}, 100, 1, 1},
                    TrigCase{"pre_never_arms", 2, {90, 90, 120, 101, 99, 101, 0}, 100, 1, 5},
                    TrigCase{"never_below", 1, {120, 130, 140}, 100, 1, never},
                    TrigCase{"stays_at_level", 1, {100}, 100, 0, never},
                    TrigCase{"rising_at_top", 0, {255, 0, 128}, 255, 1, never},
                    TrigCase{"falling_at_bottom", 0, {255, 0, 128}, 0, 0, never}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Capture, LongSearchWrapsThePastSlot1023) {
    Rig r;
    std::vector<uint8_t> codes(1 + 1500, 200);  // pre sample, then nothing to arm on
    codes.push_back(50);
    codes.push_back(150);  // fires: sample 1502
    for (int k = 0; k < 700; ++k) codes.push_back(uint8_t(k));
    feed(r.unit, codes);
    int16_t got = -9;
    r.h.call([&] {
        armunit();
        got = datain(data, 1, 640, 100, 1);
    });
    EXPECT_EQ(got, (1502 + 1 + 640) % 1024);
    EXPECT_EQ(data[(got - 1 - 640) & 0x3FF], 150);
    EXPECT_EQ(data[(got - 1) & 0x3FF], codes[1502 + 640]);
    EXPECT_EQ(r.h.session.report.note(), "");  // the waiting note is gone again
}

struct BoundCase {
    const char* name;
    int sample;                // the sample whose answers come late: 0 or 1
    uint32_t answer_delay_us;  // from that sample on
    int16_t result;
};

// Slows the unit's answers once the writes before sample `from` have gone out
// (the arm pulse, then four writes a sample).
class SlowFrom : public Recorder {
public:
    SlowFrom(plat::SimUnit& unit, int from, uint32_t delay) : unit_(unit), writes_(2 + 4 * from), delay_(delay) {
        if (writes_ == 2) faults(unit_).answer_delay_us = delay_;  // the arm pulse is no sample
    }
    void write(uint16_t port, uint8_t value, uint64_t t) override {
        Recorder::write(port, value, t);
        if (++seen_ == writes_) faults(unit_).answer_delay_us = delay_;
    }

private:
    plat::SimUnit& unit_;
    int writes_, seen_ = 0;
    uint32_t delay_;
};

class FirstWait : public testing::TestWithParam<BoundCase> {};

TEST_P(FirstWait, IsBoundedBy32766Reads) {
    const BoundCase& c = GetParam();
    Rig r;
    SlowFrom tap(r.unit, c.sample, c.answer_delay_us);
    r.h.pc.tap = &tap;
    // A first sample never answered: the link takes its request back.
    if (c.result == DATAIN_NOUNIT) r.unit.referee().allow(plat::Rule::Answer);
    int16_t got = -9;
    r.h.call([&] {
        armunit();
        got = datain(data, 0, 2, -1, 1);
    });
    EXPECT_EQ(got, c.result);
    // The reads after that sample's request, up to the next write.
    const auto& log = tap.log;
    size_t request = 0;
    for (int seen = -1; request < log.size(); ++request)
        if (log[request].write && log[request].value == 0x7F && ++seen == c.sample) break;
    ASSERT_LT(request, log.size());
    size_t reads = 0;
    for (size_t k = request + 1; k < log.size() && !log[k].write; ++k) ++reads;
    EXPECT_EQ(reads, 32766u);
    if (got == DATAIN_UNDERRUN) {
        EXPECT_EQ(tap.last_write()->value, 0x7F) << "the request stays";
        EXPECT_EQ(log.size(), request + 1 + 32766);
        EXPECT_EQ(unitfault, 0);
    }
    if (got == DATAIN_NOUNIT) {
        EXPECT_EQ(tap.last_write()->value, 0xFF) << "released";
        EXPECT_EQ(log.size(), request + 1 + 32766 + 1);
        EXPECT_EQ(unitfault, 1);
    }
}

// Each access costs 1 us: an answer due 32,766 us after the request shows on the
// 32,766th read. A first sample that never comes means no unit, not a slow one.
INSTANTIATE_TEST_SUITE_P(
    Link, FirstWait,
    testing::Values(BoundCase{"first_sample_just_in_time", 0, 32766, 2},
                    BoundCase{"first_sample_never_answers", 0, 32767, DATAIN_NOUNIT},
                    BoundCase{"later_sample_just_in_time", 1, 32766, 2},
                    BoundCase{"later_sample_underruns", 1, 32767, DATAIN_UNDERRUN}),
    [](const testing::TestParamInfo<BoundCase>& i) { return std::string(i.param.name); });

TEST(Capture, UnitFallingSilentMidCaptureIsAnUnderrun) {
    Rig r;
    auto codes = ramp(700);
    feed(r.unit, codes);
    faults(r.unit).no_answer_from_sample = 300;
    int16_t got = -9;
    r.h.call([&] {
        armunit();
        got = datain(data, 1, 640, -1, 1);
    });
    EXPECT_EQ(got, DATAIN_UNDERRUN);
    EXPECT_TRUE(std::equal(data, data + 300, codes.begin()));
    EXPECT_EQ(r.rec.last_write()->value, 0x7F);
}

}  // namespace
}  // namespace velkor::test

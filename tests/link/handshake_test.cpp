// The handshake as the wire shows it: after each write, the reads that follow
// it until the next write. A unit that answers and releases slowly makes each
// wait take several reads, so a skipped wait or an extra read shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rig.h"

namespace velkor::test {
namespace {

// The raw status reads that follow each write, until the next write.
struct Step {
    uint8_t written;
    std::vector<uint8_t> reads;
};

std::vector<Step> steps(const std::vector<Access>& log) {
    std::vector<Step> s;
    for (const Access& a : log) {
        if (a.write) s.push_back({a.value, {}});
        else if (!s.empty()) s.back().reads.push_back(a.value);
    }
    return s;
}

// Reads that show the line at `from` until the one that shows it at `to`,
// which is the last read before the next write.
::testing::AssertionResult waits(const std::vector<uint8_t>& reads, uint8_t mask, bool to) {
    if (reads.empty()) return ::testing::AssertionFailure() << "no read before the next write";
    for (size_t k = 0; k < reads.size(); ++k) {
        bool at = (reads[k] & mask) != 0;
        bool last = k + 1 == reads.size();
        if (at != (last == to))
            return ::testing::AssertionFailure() << "read " << k << " of " << reads.size() << " shows " << at;
    }
    return ::testing::AssertionSuccess();
}

TEST(Handshake, CaptureWaitsForEveryAnswerAndEveryRest) {
    Rig r;
    faults(r.unit).answer_delay_us = 6;
    feed(r.unit, {0x3A, 0xC5, 0x7F, 0x01});
    int16_t got = -9;
    r.h.call([&] {
        armunit();
        got = datain(data, 1, 40, -1, 1);
    });
    ASSERT_EQ(got, 41);
    for (int n = 0; n < 41; ++n) ASSERT_EQ(data[n], (std::vector<uint8_t>{0x3A, 0xC5, 0x7F, 0x01})[size_t(n) % 4]);

    auto s = steps(r.rec.log);
    ASSERT_EQ(s.size(), 2u + 4u * 41u);
    EXPECT_EQ(s[0].written, 0xDF);
    EXPECT_TRUE(s[0].reads.empty()) << "nothing read during the arm pulse";
    EXPECT_EQ(s[1].written, 0xFF);
    EXPECT_TRUE(waits(s[1].reads, 0x10, true)) << "arm: until status bit 4 reads 1";
    for (size_t k = 2; k < s.size(); k += 4) {
        const size_t n = (k - 2) / 4;
        // Request, answer (the nibble is that read), release, rest; twice.
        EXPECT_EQ(s[k].written, 0x7F);
        EXPECT_TRUE(waits(s[k].reads, 0x08, false)) << "low nibble answer, sample " << n;
        EXPECT_EQ(s[k + 1].written, 0xFF);
        EXPECT_TRUE(waits(s[k + 1].reads, 0x08, true)) << "low nibble rest, sample " << n;
        EXPECT_EQ(s[k + 2].written, 0x77);
        EXPECT_TRUE(waits(s[k + 2].reads, 0x08, false)) << "high nibble answer, sample " << n;
        EXPECT_EQ(s[k + 3].written, 0xFF);
        EXPECT_TRUE(waits(s[k + 3].reads, 0x08, true)) << "rest after the sample is stored, sample " << n;
    }
}

TEST(Handshake, ConversionTakesTheReadAfterEachAnswerAndEndsWithTheRelease) {
    Rig r;
    faults(r.unit).answer_delay_us = 6;
    feed(r.unit, {0x5A});
    int16_t got = -9;
    r.h.call([&] { got = getad0(); });
    EXPECT_EQ(got, 0x5A);

    auto s = steps(r.rec.log);
    ASSERT_EQ(s.size(), 6u);
    EXPECT_TRUE(s[0].reads.empty() && s[1].reads.empty()) << "the request follows the pulse at once";
    for (size_t k : {2u, 4u}) {
        ASSERT_GE(s[k].reads.size(), 2u);
        std::vector<uint8_t> answer(s[k].reads.begin(), s[k].reads.end() - 1);
        EXPECT_TRUE(waits(answer, 0x08, false)) << "one further read after the answer, request " << k / 2;
    }
    EXPECT_TRUE(waits(s[3].reads, 0x08, true)) << "rest between the nibbles";
    EXPECT_TRUE(s[5].reads.empty()) << "no wait after the last release";
}

TEST(Handshake, ConfigurationBitsWaitForAnswerAndRestAndEndWithOneRead) {
    Rig r;
    faults(r.unit).answer_delay_us = 6;
    r.unit.set_range(plat::RangeSwitch::V6);
    int16_t got = -9;
    r.h.call([&] { got = configvelkor(0x5C); });

    auto s = steps(r.rec.log);
    ASSERT_EQ(s.size(), 2u + 3u * 8u);
    EXPECT_TRUE(s[0].reads.empty() && s[1].reads.empty());
    for (size_t k = 2; k < s.size(); k += 3) {
        EXPECT_TRUE(s[k].reads.empty()) << "no pause between set-up and request";
        EXPECT_TRUE(waits(s[k + 1].reads, 0x08, false)) << "answer of bit " << (k - 2) / 3;
        std::vector<uint8_t> rest = s[k + 2].reads;
        if (k + 3 == s.size()) {
            // The last rest is followed by the one read the result is taken from.
            ASSERT_GE(rest.size(), 2u);
            EXPECT_EQ(got, lookup[rest.back()]);
            EXPECT_EQ(got & 0x30, 0x10) << "the range code shows in the result";
            rest.pop_back();
        }
        EXPECT_TRUE(waits(rest, 0x08, true)) << "rest of bit " << (k - 2) / 3;
    }
}

}  // namespace
}  // namespace velkor::test

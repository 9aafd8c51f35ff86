/*
 * Checks the table that turns a raw status byte into a data byte. Both nibbles go through the same
 * sixteen-entry rule, and the tests look at single entries, the whole table and a rebuild. Each
 * test calls makelookup first, so it can run alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "link.h"
#include "support/names.h"

namespace velkor {
namespace {

struct Entry {
    int index;
    int value;
};

class TellingEntry : public testing::TestWithParam<Entry> {};

TEST_P(TellingEntry, HasItsValue) {
    makelookup();
    EXPECT_EQ(lookup[GetParam().index], GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Lookup, TellingEntry,
                         testing::Values(Entry{0x00, 0x44}, Entry{0x88, 0x00}, Entry{0x37, 0x7F},
                                         Entry{0xC8, 0x80}, Entry{0x77, 0xFF}, Entry{0xFF, 0xBB},
                                         Entry{0x10, 0x54}, Entry{0x30, 0x74}),
                         [](const auto& i) { return "index_" + test::hex_digits(unsigned(i.param.index)); });

TEST(Lookup, EachNibbleFollowsTheSixteenEntryRule) {
    constexpr std::array<int, 16> rule = {4, 5, 6, 7, 0xC, 0xD, 0xE, 0xF, 0, 1, 2, 3, 8, 9, 0xA, 0xB};
    makelookup();
    for (int i = 0; i < 256; ++i) {
        // For 0x37, rule[3] is 7 and rule[7] is 0xF, giving 0x7F.
        EXPECT_EQ(lookup[i], rule[i >> 4] * 16 + rule[i & 15]) << "index " << i;
        // Bits 4 and 5 pass through unchanged, so the range code can be masked from a translated
        // byte.
        EXPECT_EQ(lookup[i] & 0x30, i & 0x30) << "range bits of " << i;
    }
}

TEST(Lookup, IsAPermutationBuiltTheSameEveryTime) {
    makelookup();
    std::array<uint8_t, 256> first;
    std::copy(std::begin(lookup), std::end(lookup), first.begin());
    makelookup();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), std::begin(lookup)));
    // 256 distinct values mean that no two status bytes translate to the same code.
    EXPECT_EQ(std::set<int>(std::begin(lookup), std::end(lookup)).size(), 256u);
    EXPECT_EQ(lookup[lookup[0x00]], 0xCC);  // not its own inverse
}

}  // namespace
}  // namespace velkor

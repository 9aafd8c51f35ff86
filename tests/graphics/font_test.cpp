#include <gtest/gtest.h>

#include <map>
#include <cstdint>

#include "graphics/font8x8.h"

namespace velkor::plat {
namespace {

// The glyph's eight rows as one number, row 0 in the top byte.
uint64_t glyph(int code) {
    uint64_t g = 0;
    for (int r = 0; r < 8; ++r) g = g << 8 | font8x8[code][r];
    return g;
}

bool blank(int code) {
    for (int r = 0; r < 8; ++r)
        if (font8x8[code][r]) return false;
    return true;
}

TEST(Font, EveryPrintableCharacterHasItsOwnGlyph) {
    EXPECT_TRUE(blank(' '));
    std::map<uint64_t, char> seen;
    for (int c = 33; c <= 126; ++c) {
        EXPECT_FALSE(blank(c)) << char(c);
        auto [it, fresh] = seen.emplace(glyph(c), char(c));
        EXPECT_TRUE(fresh) << char(c) << " looks like " << it->second;
    }
}

TEST(Font, NeighboursNeverTouch) {
    // Column 7 stays empty, so characters 8 pixels apart keep a gap.
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 8; ++r) EXPECT_EQ(font8x8[c][r] & 0x01, 0) << c << " row " << r;
}

TEST(Font, CodesOutsidePrintableAsciiShowSomething) {
    // A stray control or high code shows as a box rather than vanishing.
    for (int c : {0, 7, 31, 127, 128, 200, 255}) EXPECT_FALSE(blank(c)) << c;
}

TEST(Font, CapitalsSitOnTheBaselineAndDescendersGoBelow) {
    for (int c = 'A'; c <= 'Z'; ++c) {
        EXPECT_NE(font8x8[c][6], 0) << char(c);
        EXPECT_EQ(font8x8[c][7], 0) << char(c);
    }
    for (char c : {'g', 'j', 'p', 'q', 'y'}) EXPECT_NE(font8x8[int(c)][7], 0) << c;
}

}  // namespace
}  // namespace velkor::plat

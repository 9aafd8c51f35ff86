#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "graphics/framebuffer.h"
#include "support/names.h"
#include "term/braille.h"

namespace velkor::plat {
namespace {

// The UTF-8 of one code point, written out by hand for the expectations.
std::string utf8(int cp) {
    return {char(0xE0 | (cp >> 12)), char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
}

TEST(Braille, DotsAreNumberedAsUnicodeDoes) {
    // Left column top to bottom: dots 1, 2, 3, 7; right column: 4, 5, 6, 8.
    EXPECT_EQ(braille_bit(0, 0), 0x01);
    EXPECT_EQ(braille_bit(0, 1), 0x02);
    EXPECT_EQ(braille_bit(0, 2), 0x04);
    EXPECT_EQ(braille_bit(0, 3), 0x40);
    EXPECT_EQ(braille_bit(1, 0), 0x08);
    EXPECT_EQ(braille_bit(1, 1), 0x10);
    EXPECT_EQ(braille_bit(1, 2), 0x20);
    EXPECT_EQ(braille_bit(1, 3), 0x80);
    EXPECT_EQ(braille_glyph(0), " ");
    EXPECT_EQ(braille_glyph(0x01), "\xE2\xA0\x81");
    EXPECT_EQ(braille_glyph(0xFF), "\xE2\xA3\xBF");
}

TEST(Braille, KnownFrameAtFullSize) {
    Framebuffer fb;
    // Cell (0, 0): a 2 x 4 square with its top-right and bottom-left dots lit.
    fb.set(1, 0, true);
    fb.set(0, 3, true);
    // Cell (10, 100): the whole left column.
    for (int y = 40; y < 44; ++y) fb.set(200, y, true);
    // Cell (49, 319): the bottom-right pixel of the screen.
    fb.set(639, 199, true);

    Picture p = render_picture(fb, 400, 60, true);
    ASSERT_EQ(p.cols, 320);
    ASSERT_EQ(p.rows, 50);
    ASSERT_EQ(p.cells.size(), 320u * 50u);
    EXPECT_EQ(p.cell(0, 0), utf8(0x2800 + 0x08 + 0x40));
    EXPECT_EQ(p.cell(10, 100), utf8(0x2800 + 0x01 + 0x02 + 0x04 + 0x40));
    EXPECT_EQ(p.cell(49, 319), utf8(0x2800 + 0x80));
    int others = 0;
    for (const auto& c : p.cells) others += c != " ";
    EXPECT_EQ(others, 3);
}

TEST(Braille, ShrunkToHalfTwoByTwoPixelsMakeOneDot) {
    Framebuffer fb;
    fb.set(3, 7, true);  // dot (1, 3) of the 160 x 25 picture -> cell (0, 0), right column, row 3
    Picture p = render_picture(fb, 160, 25, true);
    ASSERT_EQ(p.cols, 160);
    ASSERT_EQ(p.rows, 25);
    EXPECT_EQ(p.cell(0, 0), utf8(0x2800 + 0x80));
}

// A single lit pixel anywhere, at any size, still lights exactly one dot.
class BrailleShrink : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(BrailleShrink, NoLitPixelVanishes) {
    auto [cols, rows] = GetParam();
    const int xs[] = {0, 1, 7, 318, 319, 320, 333, 638, 639};
    const int ys[] = {0, 1, 3, 66, 67, 99, 100, 194, 198, 199};
    for (int x : xs)
        for (int y : ys) {
            Framebuffer fb;
            fb.set(x, y, true);
            Picture p = render_picture(fb, cols, rows, true);
            int lit = 0;
            for (const auto& c : p.cells) lit += c != " ";
            ASSERT_EQ(lit, 1) << "pixel " << x << "," << y;
            // And it is near the pixel's place.
            int cx = x * p.cols / 640, cy = y * p.rows / 200;
            EXPECT_NE(p.cell(cy, cx), " ") << "pixel " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Braille, BrailleShrink,
                         testing::Values(std::make_tuple(80, 24), std::make_tuple(80, 25),
                                         std::make_tuple(132, 43), std::make_tuple(213, 37),
                                         std::make_tuple(319, 49), std::make_tuple(1, 1),
                                         std::make_tuple(320, 50)),
                         [](const auto& i) {
                             return std::to_string(std::get<0>(i.param)) + "x" + std::to_string(std::get<1>(i.param));
                         });

TEST(Braille, TextsShowAsCharactersCentredOnTheirPlace) {
    Framebuffer fb;
    std::string header = "MODE cont  X:  4.000 ms/div  Y:  0.60 V/div";
    fb.add_text(147, 18, header);
    // Its glyph pixels are there as well; they must not show as dots.
    for (int x = 147; x < 147 + 344; ++x) fb.set(x, 20, true);
    fb.set(0, 195, true);

    for (auto [cols, rows] : {std::make_tuple(80, 24), std::make_tuple(320, 50), std::make_tuple(120, 40)}) {
        Picture p = render_picture(fb, cols, rows, true);
        int r = (18 + 4) * p.rows / 200;
        std::string line;
        for (int c = 0; c < p.cols; ++c) line += p.cell(r, c);
        size_t at = line.find(header);
        ASSERT_NE(at, std::string::npos) << cols << "x" << rows << ": " << line;
        // Centred on the cells the text covers: pixels 147..490.
        int mid = int(at) + int(header.size()) / 2;
        EXPECT_NEAR(mid, 319 * p.cols / 640, 1) << cols << "x" << rows;
        int dots = 0;
        for (const auto& c : p.cells) dots += c.size() > 1;
        EXPECT_EQ(dots, 1) << "only the dot at (0, 195) is drawn as braille";
    }
}

TEST(Braille, TextWiderThanThePictureStaysOnIt) {
    Framebuffer fb;
    fb.add_text(600, 0, "ABCDEFGHIJ");
    Picture p = render_picture(fb, 40, 10, false);
    std::string line;
    for (int c = 0; c < p.cols; ++c) line += p.cell(0, c);
    EXPECT_EQ(line.substr(30), "ABCDEFGHIJ");
}

TEST(Braille, AsciiFallbackGivesTheShape) {
    Framebuffer fb;
    fb.set(0, 0, true);                                   // cell 0: top only
    fb.set(2, 3, true);                                   // cell 1: bottom only
    fb.set(4, 0, true), fb.set(4, 3, true);               // cell 2: top and bottom
    for (int x = 6; x < 8; ++x)
        for (int y = 0; y < 4; ++y) fb.set(x, y, true);   // cell 3: all
    fb.add_text(0, 100, "Hi");
    Picture p = render_picture(fb, 320, 50, false);
    EXPECT_EQ(p.cell(0, 0), "'");
    EXPECT_EQ(p.cell(0, 1), ".");
    EXPECT_EQ(p.cell(0, 2), ":");
    EXPECT_EQ(p.cell(0, 3), "#");
    EXPECT_EQ(p.cell(0, 4), " ");
    for (const auto& c : p.cells)
        for (unsigned char ch : c) ASSERT_LT(ch, 128);
    std::string line;
    for (int c = 0; c < p.cols; ++c) line += p.cell(26, c);
    EXPECT_NE(line.find("Hi"), std::string::npos);
}

TEST(Braille, NoRoomGivesAnEmptyPicture) {
    Framebuffer fb;
    Picture p = render_picture(fb, 0, 10, true);
    EXPECT_EQ(p.cols * p.rows, 0);
    EXPECT_TRUE(p.cells.empty());
}

}  // namespace
}  // namespace velkor::plat

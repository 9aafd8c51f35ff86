// Painting a frame onto a surface: whole factors, tall pixels, centred on
// black, clipped, and the cursor in the text screen only.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/names.h"
#include "window/paint.h"

namespace velkor::plat {
namespace {

constexpr Palette colours{0x000000, 0xAAAAAA, 0xFFFFFF};

struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    // The fill colour is none of the palette's three, so a pixel that paint leaves untouched fails
    // the comparison.
    Canvas(int width, int height) : w(width), h(height), px(size_t(width * height), 0x123456) {}
    // The second value is the pitch in bytes, four per pixel. The surface points into px, so the
    // canvas must outlive it.
    Surface surface() { return {px.data(), w * 4, w, h}; }
    uint32_t at(int x, int y) const { return px[size_t(y * w + x)]; }
};

// The same seed gives the same frame on each run, so a failure can be repeated.
Frame random_frame(bool text, unsigned seed) {
    Frame f;
    f.text = text;
    std::mt19937 gen(seed);
    for (auto& p : f.px) p = gen() & 1;
    return f;
}

struct LayoutCase {
    int w, h;
    Layout want;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, LargestWholeFactorCentred) {
    const LayoutCase& c = GetParam();
    Layout l = layout_for(c.w, c.h);
    EXPECT_EQ(l.factor, c.want.factor);
    EXPECT_EQ(l.x0, c.want.x0);
    EXPECT_EQ(l.y0, c.want.y0);
}

// At factor 1 the picture takes 640 x 400. For 1920 x 1080 the width would allow 3 but the height
// only 2, so the picture is 1280 x 800 and the margins are (1920 - 1280) / 2 = 320 and (1080 -
// 800) / 2 = 140. Odd margins round down, as 639 / 2 gives 319. Below 640 x 400 the factor stays 1
// and the offsets stay 0, not negative.
INSTANTIATE_TEST_SUITE_P(Sizes, LayoutTest,
                         ::testing::Values(LayoutCase{640, 400, {1, 0, 0}},      // the window as opened
                                           LayoutCase{1279, 799, {1, 319, 199}}, // just short of factor 2
                                           LayoutCase{1280, 800, {2, 0, 0}},
                                           LayoutCase{1920, 1080, {2, 320, 140}},  // full HD: height limits
                                           LayoutCase{2560, 1440, {3, 320, 120}},
                                           LayoutCase{3000, 400, {1, 1180, 0}},    // wide and flat
                                           LayoutCase{600, 300, {1, 0, 0}}),       // smaller than the frame
                         [](const auto& i) { return std::to_string(i.param.w) + "x" + std::to_string(i.param.h); });

class PaintTest : public ::testing::TestWithParam<std::pair<int, int>> {};

// Every surface pixel is the frame pixel it falls in (factor wide, twice
// factor high) or black outside the picture; nothing is left unpainted.
TEST_P(PaintTest, EverySurfacePixelComesFromItsFramePixel) {
    auto [w, h] = GetParam();
    for (bool text : {true, false}) {
        Frame f = random_frame(text, unsigned(w * 7 + h + text));
        Canvas c(w, h);
        paint(f, false, colours, c.surface());
        Layout l = layout_for(w, h);
        uint32_t ink = text ? colours.text : colours.graphics;
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Division rounds towards zero, so at 1920 x 1080 the black column x = 319 gives
                // (319 - 320) / 2 = 0, a valid frame column. That is why inside also compares x
                // and y with the offsets.
                int fx = (x - l.x0) / l.factor, fy = (y - l.y0) / (2 * l.factor);
                bool inside = x >= l.x0 && y >= l.y0 && fx < Frame::width && fy < Frame::height;
                uint32_t want = inside && f.at(fx, fy) ? ink : colours.black;
                // Counts each wrong pixel but prints only the first five, so a broken paint
                // doesn't flood the log.
                if (c.at(x, y) != want && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") of " << w << " x " << h;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// At 641 x 401 the spare column and line fall to the right and bottom, as 1 / 2 rounds to 0; 600 x
// 300 tests clipping.
INSTANTIATE_TEST_SUITE_P(Sizes, PaintTest,
                         ::testing::Values(std::pair{640, 400}, std::pair{1279, 799}, std::pair{1920, 1080},
                                           std::pair{2000, 1300}, std::pair{600, 300}, std::pair{641, 401}),
                         [](const auto& i) { return std::to_string(i.param.first) + "x" + std::to_string(i.param.second); });

TEST(PaintCursor, LastTwoLinesOfItsCellWhileOnAndInTextOnly) {
    Frame f;  // all dark
    f.cursor_row = 24;
    f.cursor_col = 79;
    for (bool text : {true, false}) {
        for (bool on : {true, false}) {
            f.text = text;
            Canvas c(640, 400);
            paint(f, on, colours, c.surface());
            for (int y = 0; y < 400; ++y) {
                for (int x = 0; x < 640; ++x) {
                    bool cell = x >= 632 && y >= 2 * 192;
                    bool lit = text && on && cell && (y / 2) % 8 >= 6;
                    ASSERT_EQ(c.at(x, y), lit ? colours.text : colours.black)
                        << "(" << x << ", " << y << ") text " << text << " on " << on;
                }
            }
        }
    }
}

}  // namespace
}  // namespace velkor::plat

/*
 * Checks the graphics calls against the harness's framebuffer of 640 by 200 pixels. The calls take
 * no handle, so they act on the Harness alive in the test. The driver is registered first, then
 * initgraph opens the screen, and only then does drawing have an effect; errors are fetched with
 * graphresult, which clears them. The framebuffer keeps a list of drawn texts beside the pixels,
 * and clearing or covering has to update both.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics.h"
#include "graphics/font8x8.h"
#include "platform.h"
#include "support/harness.h"

namespace velkor::test {
namespace {

// Graphics on, as the oscilloscope screen starts them.
void open_graphics() {
    // initgraph takes both by pointer, so they need to be variables. Driver 1 with mode 4 is the
    // pair that GraphicsStart expects to succeed.
    int16_t d = 1, m = 4;
    ASSERT_EQ(registerbgidriver(CGA_driver), 1);
    initgraph(&d, &m, "");
    ASSERT_EQ(graphresult(), 0);
}

// Both corners belong to the box, so 10 to 30 is 21 pixels wide.
int lit(const plat::Framebuffer& fb, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += fb.get(x, y);
    return n;
}

int lit(const plat::Framebuffer& fb) { return lit(fb, 0, 0, 639, 199); }

struct StartCase {
    const char* name;
    bool registered;
    int16_t driver, mode;
    bool display;
    int16_t result;
};

class GraphicsStart : public testing::TestWithParam<StartCase> {};

TEST_P(GraphicsStart, ResultAndScreen) {
    const StartCase& c = GetParam();
    Harness h;
    h.keys.set_graphics(c.display);
    printf("menu text");
    if (c.registered) registerbgidriver(CGA_driver);
    int16_t d = c.driver, m = c.mode;
    initgraph(&d, &m, "");
    // Kept in a variable because the error can be read only once; the next call already gives 0.
    int16_t r = graphresult();
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(graphresult(), 0) << "graphresult forgets what it reported";
    EXPECT_EQ(h.pc.fb.active(), c.result == 0);
    if (c.result != 0) {
        // The text must be one non-empty line, so that it can be shown as a message.
        std::string msg = grapherrormsg(r);
        EXPECT_FALSE(msg.empty());
        EXPECT_EQ(msg.find('\n'), std::string::npos);
        EXPECT_EQ(h.line(0), "menu text") << "a failed start leaves the text screen alone";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Graphics, GraphicsStart,
    testing::Values(StartCase{"Cga", true, 1, 4, true, 0},
                    StartCase{"NotRegistered", false, 1, 4, true, GRAPH_NODRIVER},
                    StartCase{"OtherDriver", true, 3, 4, true, GRAPH_BADDRIVER},
                    StartCase{"OtherMode", true, 1, 0, true, GRAPH_BADMODE},
                    StartCase{"NoDisplay", true, 1, 4, false, GRAPH_NODISPLAY}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Graphics, EveryErrorHasItsOwnText) {
    Harness h;
    std::string seen[6];
    int16_t codes[] = {GRAPH_NOTOPEN, GRAPH_NODISPLAY, GRAPH_NODRIVER, GRAPH_BADDRIVER, GRAPH_BADMODE,
                       GRAPH_BADPATTERN};
    for (int k = 0; k < 6; ++k) {
        // Stored as std::string, so the comparison below is by content and not by pointer. Each
        // text is compared with those before it, which covers every pair.
        seen[k] = grapherrormsg(codes[k]);
        for (int e = 0; e < k; ++e) EXPECT_NE(seen[k], seen[e]);
    }
}

TEST(Graphics, RegisteringSomethingElseFails) {
    Harness h;
    EXPECT_LT(registerbgidriver(nullptr), 0);
    EXPECT_LT(graphresult(), 0);
}

TEST(Graphics, StartClearsWhatAnEarlierRunLeft) {
    Harness h;
    open_graphics();
    putpixel(5, 5, 1);
    outtextxy(0, 100, "OLD");
    closegraph();
    // The second start must drop both the lit pixels and the recorded text, as either would
    // otherwise turn up in the new screen.
    open_graphics();
    EXPECT_EQ(lit(h.pc.fb), 0);
    EXPECT_TRUE(h.pc.fb.texts().empty());
}

TEST(Graphics, DrawingBeforeStartDoesNothing) {
    Harness h;
    putpixel(1, 1, 1);
    EXPECT_EQ(graphresult(), GRAPH_NOTOPEN);
    // Without a started screen the texts must not be recorded either, not only the pixels.
    outtextxy(0, 0, "X");
    bar(0, 0, 10, 10);
    EXPECT_EQ(lit(h.pc.fb), 0);
    EXPECT_TRUE(h.pc.fb.texts().empty());
}

TEST(Graphics, PutpixelSetsOnePixelAndClipsOutside) {
    Harness h;
    open_graphics();
    putpixel(639, 199, 1);
    // Columns end at 639 and rows at 199. A point outside is dropped; if it wrapped, 640 in row 10
    // would light the start of row 11 and the count below would be 2.
    putpixel(640, 10, 1);
    putpixel(-1, 10, 1);
    putpixel(10, 200, 1);
    EXPECT_TRUE(h.pc.fb.get(639, 199));
    EXPECT_EQ(lit(h.pc.fb), 1);
    putpixel(639, 199, 0);
    EXPECT_EQ(lit(h.pc.fb), 0);
}

TEST(Graphics, TextIsEightPixelsACharacter) {
    Harness h;
    // 14 characters with the space, times 8, is 112.
    EXPECT_EQ(textwidth("MORLESK VELKOR"), 112);
    EXPECT_EQ(textwidth(""), 0);
    EXPECT_EQ(textheight("anything"), 8);
}

TEST(Graphics, OuttextxyDrawsTheGlyphsFromTheTopLeftCorner) {
    Harness h;
    open_graphics();
    outtextxy(100, 50, "A:");
    const auto& fb = h.pc.fb;
    for (int k = 0; k < 2; ++k) {
        // A glyph is 8 bytes, one for each row, with the leftmost pixel in the highest bit; hence
        // 0x80 >> c below.
        const uint8_t* g = plat::font8x8[uint8_t("A:"[k])];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                ASSERT_EQ(fb.get(100 + 8 * k + c, 50 + r), bool(g[r] & (0x80 >> c)))
                    << "char " << k << " row " << r << " col " << c;
    }
    EXPECT_EQ(lit(fb), lit(fb, 100, 50, 115, 57)) << "nothing outside the two cells";
    ASSERT_EQ(fb.texts().size(), 1u);
    EXPECT_EQ(fb.texts()[0].x, 100);
    EXPECT_EQ(fb.texts()[0].y, 50);
    EXPECT_EQ(fb.texts()[0].text, "A:");
}

TEST(Graphics, OuttextxyLeavesTheBackgroundUnderTheTextAlone) {
    Harness h;
    open_graphics();
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) putpixel(int16_t(x), int16_t(y), 1);
    outtextxy(0, 0, " ");
    // A space has no pixels of its own, so all 8 * 8 = 64 stay lit: text adds pixels but does not
    // clear its cell.
    EXPECT_EQ(lit(h.pc.fb), 64);
}

TEST(Graphics, BarInTheBackgroundBlanksItsBoxCornersIncluded) {
    Harness h;
    open_graphics();
    setfillstyle(0, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) putpixel(int16_t(x), int16_t(y), 1);
    bar(10, 20, 30, 40);
    const auto& fb = h.pc.fb;
    EXPECT_EQ(lit(fb, 10, 20, 30, 40), 0);
    // 128000 pixels less 21 * 21 = 441 leaves 127559.
    EXPECT_EQ(lit(fb), 640 * 200 - 21 * 21) << "exactly the box";
    EXPECT_TRUE(fb.get(9, 20) && fb.get(31, 40) && fb.get(10, 19) && fb.get(30, 41));
}

TEST(Graphics, SolidBarPaintsInTheFillColour) {
    Harness h;
    open_graphics();
    setfillstyle(1, 1);
    bar(0, 0, 3, 1);
    // Columns 0 to 3 and rows 0 to 1 make 4 * 2 = 8 pixels.
    EXPECT_EQ(lit(h.pc.fb), 8);
    setfillstyle(7, 1);
    EXPECT_EQ(graphresult(), GRAPH_BADPATTERN);
    // Covers the same pixels again: had the refused style switched the fill to the background, the
    // count would fall.
    bar(0, 0, 3, 1);
    EXPECT_EQ(lit(h.pc.fb), 8) << "the last good style still holds";
}

TEST(Graphics, BarForgetsTheTextsItCovers) {
    Harness h;
    open_graphics();
    setfillstyle(0, 0);
    // Nine characters are 72 pixels wide, so the text ends at 147 + 71 = 218.
    outtextxy(147, 18, "MODE cont");  // 147..218, 18..25
    outtextxy(0, 100, "elsewhere");
    bar(218, 25, 300, 30);  // touches only the last pixel of the first text
    // A record goes as a whole as soon as one pixel of its box is covered, even though most of the
    // glyphs are still on the screen.
    ASSERT_EQ(h.pc.fb.texts().size(), 1u);
    EXPECT_EQ(h.pc.fb.texts()[0].text, "elsewhere");
}

TEST(Graphics, CleardeviceBlanksEverything) {
    Harness h;
    open_graphics();
    putpixel(3, 3, 1);
    outtextxy(0, 0, "T");
    cleardevice();
    EXPECT_EQ(lit(h.pc.fb), 0);
    EXPECT_TRUE(h.pc.fb.texts().empty());
    // Clearing is not closing: the graphics screen stays open for more drawing.
    EXPECT_TRUE(h.pc.fb.active());
}

TEST(Graphics, ClosegraphReturnsToAClearedTextScreen) {
    Harness h;
    printf("before graphics\nsecond line");
    open_graphics();
    putpixel(0, 0, 1);
    closegraph();
    EXPECT_FALSE(h.pc.fb.active());
    // The text from before graphics does not come back: 25 empty rows, each with just its line
    // end.
    EXPECT_EQ(h.screen(), std::string(25, '\n'));
    EXPECT_EQ(h.pc.text.cursor_row(), 0);
    EXPECT_EQ(h.pc.text.cursor_col(), 0);
    // Printing again shows that the cursor really is at the top left, as the text lands in row 0.
    printf("after");
    EXPECT_EQ(h.line(0), "after");
}

}  // namespace
}  // namespace velkor::test

// The window's surface shows the PC's screen pixel for pixel at factor 1,
// every pixel doubled vertically: the menu in text mode, a scope frame in
// graphics mode; and a redraw shows the last frame presented.
#include <gtest/gtest.h>

#include "graphics/font8x8.h"
#include "keyboard/keywords.h"
#include "offscreen.h"
#include "port/sim/simfactory.h"

namespace velkor::test {
namespace {

using Screen = OffscreenWindow;

// Which pixels of a text cell the font lights.
bool glyph_pixel(char ch, int gx, int gy) { return (plat::font8x8[uint8_t(ch)][gy] >> (7 - gx)) & 1; }

// Checks surface rows 2y and 2y + 1 of text row r against the text screen.
void expect_text_row(const Screen& s, const plat::TextScreen& t, int r, int& lit) {
    for (int gy = 0; gy < 8; ++gy) {
        for (int x = 0; x < 640; ++x) {
            uint32_t want = glyph_pixel(t.at(r, x / 8), x % 8, gy) ? text_ink : 0;
            int y = r * 8 + gy;
            ASSERT_EQ(s.rgb(x, 2 * y), want) << "pixel " << x << ", " << y;
            ASSERT_EQ(s.rgb(x, 2 * y + 1), want) << "pixel " << x << ", " << y;
            lit += want != 0;
        }
    }
}

TEST_F(Screen, MenuTextRowsAreTheFontsPixelsDoubledDown) {
    Harness h;
    h.keys.add(plat::key::F10);
    ASSERT_EQ(h.run(), 0);
    ASSERT_NE(h.line(1).find("MORLESK VELKOR Rev 1.0"), std::string::npos);
    win.present(h.pc, h.session);
    ASSERT_EQ(surface_width(), 640);
    ASSERT_EQ(surface_height(), 400);
    int lit = 0;
    for (int r = 0; r < plat::TextScreen::rows; ++r)
        if (r != h.pc.text.cursor_row()) expect_text_row(*this, h.pc.text, r, lit);
    EXPECT_GT(lit, 22 * 8);  // the title alone lights more than a few pixels per character
}

TEST_F(Screen, CursorShowsWhereTheNextOutputGoes) {
    Harness h;
    h.pc.text.write("Enter trigger level in volts :");
    win.present(h.pc, h.session);
    int row = h.pc.text.cursor_row(), col = h.pc.text.cursor_col();
    for (int y = row * 8 + 6; y < row * 8 + 8; ++y)
        for (int x = col * 8; x < col * 8 + 8; ++x) EXPECT_EQ(rgb(x, 2 * y), text_ink) << x << ", " << y;
    EXPECT_EQ(rgb(col * 8 + 8, 2 * (row * 8 + 7)), 0u);  // the next cell has none
}

// The screen the oscilloscope draws: graticule dots and one dot per column.
void draw_scope_frame(plat::Framebuffer& fb) {
    fb.clear();
    fb.set_active(true);
    for (int x = 0; x < 640; x += 40)
        for (int y = 195; y > 66; y -= 16) fb.set(x, y, true);
    for (int x = 0; x < 640; ++x) fb.set(x, 194 - (x * 7 % 128), true);
    for (int x = 200; x < 440; ++x) fb.set(x, 5 + x % 8, x % 3 == 0);  // a header's worth of ink
}

void expect_framebuffer(const Screen& s, const plat::Framebuffer& fb, int& lit) {
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 640; ++x) {
            uint32_t want = fb.get(x, y) ? graphics_ink : 0;
            ASSERT_EQ(s.rgb(x, 2 * y), want) << x << ", " << y;
            ASSERT_EQ(s.rgb(x, 2 * y + 1), want) << x << ", " << y;
            lit += want != 0;
        }
    }
}

// The oscilloscope screen itself, one SINGLE trace of the simulated unit,
// waiting for the key that closes it.
TEST_F(Screen, ScopeFrameIsTheFramebufferDoubledDown) {
    Harness h;
    std::string error;
    auto unit = plat::make_sim_unit(plat::SignalSpec{}, plat::RangeSwitch::V2_4, plat::linked_formats(), error);
    ASSERT_TRUE(unit) << error;
    h.plug(unit.get());
    h.keys.add(plat::key::F2);
    h.keys.add(plat::key::F7);
    ASSERT_EQ(h.run(), -1);
    ASSERT_TRUE(h.pc.fb.active());
    win.present(h.pc, h.session);
    int lit = 0;
    expect_framebuffer(*this, h.pc.fb, lit);
    EXPECT_GE(lit, 640 + 144);  // a dot per column and the graticule at least
}

TEST_F(Screen, GraphicsFrameOverTextShowsTheFramebufferOnly) {
    Harness h;
    h.pc.text.write("text under the graphics");
    draw_scope_frame(h.pc.fb);
    win.present(h.pc, h.session);
    int lit = 0;
    expect_framebuffer(*this, h.pc.fb, lit);
    EXPECT_GE(lit, 640 + 144);
}

TEST_F(Screen, UncoveredWindowIsRedrawn) {
    Harness h;
    draw_scope_frame(h.pc.fb);
    win.present(h.pc, h.session);
    SDL_Surface* s = SDL_GetWindowSurface(win.window());
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0x40, 0x80, 0xC0));  // another window was over it
    push_window_event(SDL_WINDOWEVENT_EXPOSED);
    win.pump(h.pc, h.session, false);
    EXPECT_EQ(rgb(40, 2 * 195), graphics_ink);
    EXPECT_EQ(rgb(41, 2 * 195), 0u);
    EXPECT_EQ(rgb(639, 399), 0u);
}

// A redraw between presents (uncovered while the program busy-waits) shows
// what was presented last, not what the program has drawn since.
TEST_F(Screen, TickRedrawsTheLastPresentedFrameOnly) {
    Harness h;
    h.pc.text.write("first");
    win.present(h.pc, h.session);
    h.pc.text.clear();
    h.pc.text.write("\n\nsecond");
    push_window_event(SDL_WINDOWEVENT_EXPOSED);
    win.tick(h.pc);
    int lit_row0 = 0, lit_row2 = 0;
    for (int x = 0; x < 640; ++x)
        for (int y = 0; y < 6; ++y) {
            lit_row0 += rgb(x, 2 * y) != 0;
            lit_row2 += rgb(x, 2 * (16 + y)) != 0;
        }
    EXPECT_GT(lit_row0, 0);
    EXPECT_EQ(lit_row2, 0);
    win.present(h.pc, h.session);
    int now_row0 = 0;
    for (int x = 0; x < 640; ++x) now_row0 += rgb(x, 0) != 0 || rgb(x, 4) != 0;
    EXPECT_EQ(now_row0, 0);
}

TEST_F(Screen, ResizedWindowScalesByTheWholeFactorThatFits) {
    Harness h;
    draw_scope_frame(h.pc.fb);
    win.present(h.pc, h.session);
    SDL_SetWindowSize(win.window(), 1400, 900);
    win.pump(h.pc, h.session, false);
    ASSERT_EQ(surface_width(), 1400);
    ASSERT_EQ(surface_height(), 900);
    // factor 2, centred: the frame starts at (60, 50), each pixel 2 x 4
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 640; ++x) {
            uint32_t want = h.pc.fb.get(x, y) ? graphics_ink : 0;
            for (int dy = 0; dy < 4; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    ASSERT_EQ(rgb(60 + 2 * x + dx, 50 + 4 * y + dy), want) << x << ", " << y;
        }
    }
    for (int y = 0; y < 900; y += 7) {
        EXPECT_EQ(rgb(59, y), 0u);
        EXPECT_EQ(rgb(60 + 1280, y), 0u);
    }
}

}  // namespace
}  // namespace velkor::test

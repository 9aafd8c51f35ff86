// The graphics operations of graphics.h on the installed PC's framebuffer.
#include <algorithm>
#include <cstring>
#include <utility>

#include "graphics.h"
#include "graphics/font8x8.h"
#include "pc.h"
#include "services/run/run.h"

namespace velkor {
namespace {

using plat::Framebuffer;
using plat::pc;

constexpr int16_t cga_number = 1;
constexpr int16_t cga_mode = 4;  // 640 x 200, two colours

Framebuffer& fb() { return pc().fb; }

// Drawing is only meaningful while the graphics screen is up.
bool drawing() {
    Framebuffer& f = fb();
    if (f.active()) return true;
    // A drawing call made while the screen is down changes no pixel, but leaves this code for
    // graphresult() to fetch.
    f.lib.result = GRAPH_NOTOPEN;
    return false;
}

void fail(int16_t code) { fb().lib.result = code; }

}  // namespace

// Empty because just its address matters: registerbgidriver compares against it.
void CGA_driver() {}

// On success returns 1, the number initgraph expects in *driver; on failure the code is both
// returned and stored for graphresult().
int16_t registerbgidriver(void (*driver)()) {
    if (driver != &CGA_driver) {
        fail(GRAPH_BADDRIVER);
        return GRAPH_BADDRIVER;
    }
    fb().lib.registered = true;
    return cga_number;
}

// The first check that fails decides the code, and the null tests come first because later ones
// dereference the pointers. A refusal leaves the screen as it was and puts the code both in
// *driver, if there is one, and in the stored result.
void initgraph(int16_t* driver, int16_t* mode, const char*) {
    Framebuffer& f = fb();
    int16_t code = 0;
    if (!driver || !mode || *driver != cga_number) code = GRAPH_BADDRIVER;
    else if (!f.lib.registered) code = GRAPH_NODRIVER;
    else if (*mode != cga_mode) code = GRAPH_BADMODE;
    else if (!plat::can_show_graphics()) code = GRAPH_NODISPLAY;
    if (code != 0) {
        f.lib.result = code;
        if (driver) *driver = code;
        return;
    }
    // A mode switch starts the screen afresh; the driver stays registered.
    bool registered = f.lib.registered;
    f.reset();
    f.lib.registered = registered;
    f.set_active(true);
}

// Reading clears the code, so a second call returns 0. Drawing calls that pass their checks do not
// clear it here, so an error can be fetched after several of them.
int16_t graphresult() {
    Framebuffer& f = fb();
    int16_t r = f.lib.result;
    f.lib.result = 0;
    return r;
}

const char* grapherrormsg(int16_t code) {
    switch (code) {
    case 0: return "no error";
    case GRAPH_NOTOPEN: return "graphics mode is not on";
    case GRAPH_NODISPLAY: return "this display cannot show graphics";
    case GRAPH_NODRIVER: return "graphics driver not registered";
    case GRAPH_BADDRIVER: return "unknown graphics driver";
    case GRAPH_BADMODE: return "graphics mode not supported by the driver";
    case GRAPH_BADPATTERN: return "unknown fill pattern";
    default: return "unknown graphics error";
    }
}

void setwritemode(int16_t mode) {
    if (drawing()) fb().lib.write_mode = mode;
}

void cleardevice() {
    if (drawing()) fb().clear();
}

void setfillstyle(int16_t pattern, int16_t color) {
    if (!drawing()) return;
    // Just two patterns are known: 0 makes bar() clear pixels, 1 makes it fill by colour. A
    // refused pattern leaves the earlier style in force.
    if (pattern != 0 && pattern != 1) {
        fail(GRAPH_BADPATTERN);
        return;
    }
    fb().lib.fill_pattern = pattern;
    fb().lib.fill_color = color;
}

// Eight pixels a character, the same step outtextxy advances by: "CH1" is 24 wide.
int16_t textwidth(const char* text) { return int16_t(8 * std::strlen(text)); }

int16_t textheight(const char*) { return 8; }

void bar(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!drawing()) return;
    Framebuffer& f = fb();
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // Pattern 0 or colour 0 turns the bar into an eraser, since the loop writes this value to each
    // pixel.
    bool on = f.lib.fill_pattern == 1 && f.lib.fill_color != 0;
    // The edges are inclusive and clamped to the screen: -5 to 700 becomes 0 to 639. A bar wholly
    // to the right, say from 700, gets x0 above x1 and draws nothing.
    int x0 = std::max<int>(left, 0), x1 = std::min<int>(right, Framebuffer::width - 1);
    int y0 = std::max<int>(top, 0), y1 = std::min<int>(bottom, Framebuffer::height - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) f.set(x, y, on);
    // The recorded texts are searched when the key script waits for something on the screen, so
    // the list has to follow what a bar paints over.
    f.drop_texts(left, top, right, bottom);
}

void outtextxy(int16_t x, int16_t y, const char* text) {
    if (!drawing()) return;
    Framebuffer& f = fb();
    // Leaving here also skips add_text, so text that cannot be seen is not recorded as shown.
    if (f.lib.color == 0) return;  // drawn in the background: nothing shows
    int cx = x;
    for (const char* p = text; *p; ++p, cx += 8) {
        // The cast keeps characters above 127 from becoming negative indexes where char is signed.
        // In each glyph row the top bit, 0x80, is the leftmost pixel, and clear bits leave the
        // background alone.
        const uint8_t* glyph = plat::font8x8[uint8_t(*p)];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (glyph[r] & (0x80 >> c)) f.set(cx + c, y + r, true);
    }
    // Recorded once as a whole string at its starting point, so a search can match across
    // characters.
    f.add_text(x, y, text);
}

void putpixel(int16_t x, int16_t y, int16_t color) {
    if (drawing()) fb().set(x, y, color != 0);
}

// Does nothing when the graphics screen is already down, so a second call does not wipe text
// written since the first.
void closegraph() {
    Framebuffer& f = fb();
    if (!f.active()) return;
    f.set_active(false);
    pc().text.clear();
    plat::StatusLine& s = plat::run().status;
    s.readout.clear();  // the trace it measured is gone, and its settings
    s.settings.clear();
    s.trigger.clear();
    s.screen = 0;
    plat::tell_closing_losses();
}

}  // namespace velkor

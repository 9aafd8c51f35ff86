/*
 * Draws the active screen into the frame, one byte per pixel: text through the font, graphics
 * pixel by pixel.
 */
#include "window/frame.h"

#include <algorithm>

#include "graphics/font8x8.h"
#include "pc.h"

namespace velkor::plat {
namespace {

void render_text(const TextScreen& t, Frame& out) {
    for (int r = 0; r < TextScreen::rows; ++r) {
        for (int c = 0; c < TextScreen::cols; ++c) {
            const uint8_t* glyph = font8x8[uint8_t(t.at(r, c))];
            for (int gy = 0; gy < 8; ++gy) {
                uint8_t bits = glyph[gy];
                // Cell row 1, column 2, glyph row 3 starts at (8 + 3) * 640 + 16 = 7056.
                uint8_t* dst = &out.px[size_t((r * 8 + gy) * Frame::width + c * 8)];
                // Bit 7 is the leftmost pixel: 0x80 lights only dst[0].
                for (int gx = 0; gx < 8; ++gx) dst[gx] = (bits >> (7 - gx)) & 1;
            }
        }
    }
    int cr = t.cursor_row(), cc = t.cursor_col();
    // If either coordinate is outside the grid, both become -1.
    bool on_screen = cr >= 0 && cr < TextScreen::rows && cc >= 0 && cc < TextScreen::cols;
    out.cursor_row = on_screen ? cr : -1;
    out.cursor_col = on_screen ? cc : -1;
}

void render_graphics(const Framebuffer& fb, Frame& out) {
    for (int y = 0; y < Frame::height; ++y)
        for (int x = 0; x < Frame::width; ++x) out.px[size_t(y * Frame::width + x)] = fb.get(x, y);
    // Drops the cursor an earlier text frame may have left here.
    out.cursor_row = out.cursor_col = -1;
}

}  // namespace

void render_frame(const Pc& pc, Frame& out) {
    out.text = !pc.fb.active();
    if (out.text) render_text(pc.text, out);
    else render_graphics(pc.fb, out);
}

}  // namespace velkor::plat

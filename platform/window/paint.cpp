/*
 * Scales a frame held one byte per pixel onto the surface and fills the rest with black.
 * layout_for() picks the scale and origin, and paint() clips the result to the surface. Each frame
 * row is built once, as a full surface line with side margins, pixels and cursor, then copied down
 * to its height, so whatever belongs in the row must be drawn before the copy.
 */
#include "window/paint.h"

#include <algorithm>
#include <cstring>

namespace velkor::plat {
namespace {

// The cursor as the PC's text mode draws it: the last two lines of the cell.
constexpr int cursor_first_line = 6;

// The pitch counts bytes and may exceed width * 4, so the step is made on a byte pointer.
uint32_t* row_of(const Surface& s, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(s.pixels) + std::ptrdiff_t(y) * s.pitch);
}

}  // namespace

// At 1300 x 900 the factor is min(2, 2) = 2 and the origin (10, 50). On a smaller surface the
// factor stays 1 and the origin 0, which leaves the clipping to paint().
Layout layout_for(int width, int height) {
    int factor = std::max(1, std::min(width / Frame::width, height / (2 * Frame::height)));
    return {factor, std::max(0, (width - Frame::width * factor) / 2),
            std::max(0, (height - 2 * Frame::height * factor) / 2)};
}

void paint(const Frame& frame, bool cursor_on, const Palette& colours, const Surface& to) {
    const Layout l = layout_for(to.width, to.height);
    const int f = l.factor;
    const uint32_t ink = frame.text ? colours.text : colours.graphics;
    const int right = std::min(to.width, l.x0 + Frame::width * f);   // first column past the image
    const int bottom = std::min(to.height, l.y0 + 2 * Frame::height * f);
    // Frame columns that fit whole, and the width of a last one cut off.
    const int full = std::min(Frame::width, (right - l.x0) / f);
    const int part = (right - l.x0) - full * f;
    const bool cursor = cursor_on && frame.text && frame.cursor_row >= 0;

    for (int y = 0; y < l.y0; ++y) std::fill_n(row_of(to, y), to.width, colours.black);
    for (int y = bottom; y < to.height; ++y) std::fill_n(row_of(to, y), to.width, colours.black);

    for (int fy = 0; fy < Frame::height; ++fy) {
        int top = l.y0 + 2 * f * fy;
        if (top >= bottom) break;
        uint32_t* dst = row_of(to, top);
        std::fill_n(dst, l.x0, colours.black);
        std::fill(dst + right, dst + to.width, colours.black);
        const uint8_t* src = &frame.px[size_t(fy * Frame::width)];
        const uint32_t lut[2] = {colours.black, ink};
        uint32_t* out = dst + l.x0;
        if (f == 1) {
            for (int fx = 0; fx < full; ++fx) out[fx] = lut[src[fx] & 1];
            out += full;
        } else {
            for (int fx = 0; fx < full; ++fx, out += f) {
                const uint32_t c = lut[src[fx] & 1];
                for (int i = 0; i < f; ++i) out[i] = c;
            }
        }
        if (full < Frame::width && part > 0) std::fill_n(out, part, lut[src[full] & 1]);
        // Text cells are 8 frame pixels each way: for cursor row 3 this holds at fy 30 and 31.
        if (cursor && fy / 8 == frame.cursor_row && fy % 8 >= cursor_first_line) {
            int from = l.x0 + frame.cursor_col * 8 * f;
            std::fill(dst + std::min(from, right), dst + std::min(from + 8 * f, right), ink);
        }
        // A row cut off by the bottom edge gets fewer lines: at height 301 the one starting at 300
        // has 1, not 2.
        int rows = std::min(2 * f, bottom - top);
        for (int k = 1; k < rows; ++k)
            std::memcpy(row_of(to, top + k), dst, std::size_t(to.width) * sizeof(uint32_t));
    }
}

}  // namespace velkor::plat

// Puts a frame on a 32-bit pixel surface with the display's tall pixels:
// each frame pixel becomes factor wide and twice factor high, the largest
// whole factor that fits (1 below 1280 x 800), centred on black.
#pragma once

#include <cstdint>

#include "window/frame.h"

namespace velkor::plat {

struct Layout {
    int factor;  // frame pixel -> factor x 2*factor surface pixels
    int x0, y0;  // surface position of frame pixel (0, 0); never negative
};

Layout layout_for(int width, int height);

// The three colours, already in the surface's pixel format.
struct Palette {
    uint32_t black, text, graphics;
};

struct Surface {
    uint32_t* pixels;
    int pitch;  // bytes per row
    int width, height;
};

// Paints the whole surface: the frame (with the cursor's two bottom lines in
// its cell when cursor_on) and black around it. Clips when the surface is
// smaller than the frame.
void paint(const Frame& frame, bool cursor_on, const Palette& colours, const Surface& to);

}  // namespace velkor::plat

// What the window shows, as 640 x 200 on/off pixels: the text screen drawn
// with the 8 x 8 font, or the graphics screen as it stands. Kept apart from
// SDL and from the Pc, so a redraw (uncovered, resized, the cursor blinking)
// paints the last frame presented and never a newer one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velkor::plat {

struct Pc;

struct Frame {
    static constexpr int width = 640;
    static constexpr int height = 200;

    std::array<uint8_t, width * height> px{};  // 1 where lit
    bool text = true;                          // text screen (light grey) or graphics (white)
    int cursor_row = -1, cursor_col = -1;      // text cell of the cursor; -1: none

    bool at(int x, int y) const { return px[size_t(y * width + x)] != 0; }
};

// The screen the program shows now: the framebuffer while graphics are on,
// else the text screen with its cursor cell.
void render_frame(const Pc& pc, Frame& out);

}  // namespace velkor::plat

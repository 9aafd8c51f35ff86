// The graphics screen as terminal cells, for the terminal presenter.
#pragma once

#include <string>
#include <vector>

#include "graphics/framebuffer.h"

namespace velkor::plat {

struct Picture {
    int cols = 0, rows = 0;
    std::vector<std::string> cells;  // one glyph (UTF-8 or ASCII) per cell, row by row
    const std::string& cell(int r, int c) const { return cells[size_t(r * cols + c)]; }
};

// Fits the 640 x 200 screen into at most cols x rows cells.
Picture render_picture(const Framebuffer& fb, int cols, int rows, bool utf8);

}  // namespace velkor::plat

/*
 * Keeps the cursor inside the cells between calls: put writes at the cursor, then wraps or scrolls
 * through newline before it returns.
 */
#include "console/textscreen.h"

#include <algorithm>

namespace velkor::plat {

void TextScreen::clear() {
    for (auto& r : cells_) r.fill(' ');
    row_ = col_ = 0;
    ++generation_;
}

void TextScreen::newline() {
    col_ = 0;
    if (++row_ < rows) return;
    std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
    cells_[rows - 1].fill(' ');
    row_ = rows - 1;
}

void TextScreen::put(char c) {
    ++generation_;
    switch (c) {
    case '\n':
        newline();
        return;
    case '\r':
        col_ = 0;
        return;
    case '\t':
        // Blank to the next tab stop; a stop past the last column wraps.
        do {
            cells_[row_][col_] = ' ';
            ++col_;
        } while (col_ % 8 != 0 && col_ < cols);
        if (col_ >= cols) newline();
        return;
    default:
        break;
    }
    unsigned char u = static_cast<unsigned char>(c);
    cells_[row_][col_] = (u < 0x20 || u > 0x7e) ? '?' : c;
    // Column 79 wraps at once, so a \n right after it moves down a second row.
    if (++col_ >= cols) newline();
}

void TextScreen::back() {
    if (col_ > 0) --col_;
    ++generation_;
}

}  // namespace velkor::plat

// The 80 x 25 text screen: cells and a cursor, written as the PC's console
// writes them (\n, \r, \t to the next multiple of 8, wrap at column 80,
// scroll past row 24).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velkor::plat {

class TextScreen {
public:
    static constexpr int cols = 80;
    static constexpr int rows = 25;

    TextScreen() { clear(); }

    void clear();
    void put(char c);
    void write(std::string_view s) {
        for (char c : s) put(c);
    }
    // Backspace as line editing uses it: back one cell, within the row.
    void back();

    char at(int row, int col) const { return cells_[row][col]; }
    std::string row(int r) const { return std::string(cells_[r].data(), cols); }
    int cursor_row() const { return row_; }
    int cursor_col() const { return col_; }
    // Bumped on every change, so a presenter can tell whether to redraw.
    uint64_t generation() const { return generation_; }

private:
    void newline();

    std::array<std::array<char, cols>, rows> cells_{};
    int row_ = 0;
    int col_ = 0;
    uint64_t generation_ = 0;
};

}  // namespace velkor::plat

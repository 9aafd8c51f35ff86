// The graphics screen as terminal cells: braille dots, 2 x 4 a cell, with the
// texts drawn on it shown as characters. No terminal I/O here: a pure function
// of the framebuffer (render_picture, in picture.h) and its pieces.
#pragma once

#include <cstdint>
#include <string>

#include "term/picture.h"

namespace velkor::plat {

// Dot bits of a braille cell, as Unicode numbers them from U+2800.
//   col 0  col 1
//   0x01   0x08    row 0
//   0x02   0x10    row 1
//   0x04   0x20    row 2
//   0x40   0x80    row 3
constexpr uint8_t braille_bit(int col, int row) {
    return row == 3 ? uint8_t(col ? 0x80 : 0x40) : uint8_t((col ? 0x08 : 0x01) << row);
}

// The UTF-8 of U+2800 + dots (a space for no dots).
std::string braille_glyph(uint8_t dots);
// Without UTF-8: one ASCII character that gives the cell's shape roughly.
char ascii_glyph(uint8_t dots);

}  // namespace velkor::plat

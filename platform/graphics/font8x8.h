// The 8 x 8 character set used for texts on the graphics screen.
#pragma once

#include <cstdint>

namespace velkor::plat {

// One glyph per code: row 0 first, in each row bit 7 is the leftmost pixel.
extern const uint8_t font8x8[256][8];

}  // namespace velkor::plat

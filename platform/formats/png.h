// The graphics screen as a PNG file.
#pragma once

#include <string>

#include "graphics/framebuffer.h"

namespace velkor::plat {

// The 640 x 200 pixels as a one-bit greyscale PNG (background black, lit
// white), into out; false with error set when libpng fails.
bool encode_png(const Framebuffer& fb, std::string& out, std::string& error);

}  // namespace velkor::plat

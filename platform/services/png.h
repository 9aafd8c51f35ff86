// The graphics screen as a PNG file.
#pragma once

#include <cstdio>
#include <string>

#include "graphics/framebuffer.h"

namespace velkor::plat {

// The 640 x 200 pixels as a one-bit greyscale PNG: background black, lit white.
bool write_png(const Framebuffer& fb, std::FILE* out, std::string& error);

}  // namespace velkor::plat

// A one-bit picture as a PNG file.
#pragma once

#include <string>

namespace velkor::plat {

// width x height pixels, row after row, true where lit.
struct OneBitImage {
    int width = 0;
    int height = 0;
    const bool* pixels = nullptr;
};

// A one-bit greyscale PNG (background black, lit white) into out; false with
// error set when libpng fails.
bool encode_png(const OneBitImage& image, std::string& out, std::string& error);

}  // namespace velkor::plat

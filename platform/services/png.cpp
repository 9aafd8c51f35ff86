// The one file that speaks PNG.
#include "services/png.h"

#include <png.h>

#include <array>

namespace velkor::plat {

bool write_png(const Framebuffer& fb, std::FILE* out, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Declared before setjmp so that a longjmp back leaves nothing to unwind.
    std::array<png_byte, Framebuffer::width / 8> packed{};
    // libpng reports an error by jumping back to this setjmp, so a failure in the calls below ends
    // in this one cleanup. info is set before it and not changed afterwards, so its value still
    // holds here. The stream stays open for the caller on both ways out.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG encoding failed";
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, Framebuffer::width, Framebuffer::height, 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < Framebuffer::height; ++y) {
        const bool* row = fb.row(y);
        // The loop below only sets bits, so those of the row before must go first. The leftmost
        // pixel is the high bit: x = 10 sets 0x20 in byte 1.
        packed.fill(0);
        for (int x = 0; x < Framebuffer::width; ++x)
            if (row[x]) packed[size_t(x / 8)] |= png_byte(0x80 >> (x % 8));
        png_write_row(png, packed.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace velkor::plat

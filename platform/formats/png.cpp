// The one file that speaks PNG. It encodes into memory: the file itself is
// written by whoever saves it, so every write and its reason are seen there.
#include "formats/png.h"

#include <png.h>

#include <array>

namespace velkor::plat {
namespace {

struct Sink {
    std::string* out;
    std::string* error;
};

void put(png_structp png, png_bytep data, png_size_t n) {
    static_cast<Sink*>(png_get_io_ptr(png))->out->append(reinterpret_cast<const char*>(data), n);
}

void flush(png_structp) {}

// libpng's own handler would print on the terminal; keep the reason instead.
[[noreturn]] void failed(png_structp png, png_const_charp message) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    *sink->error = std::string("PNG encoding failed: ") + message;
    png_longjmp(png, 1);
}

void warned(png_structp, png_const_charp) {}

}  // namespace

bool encode_png(const Framebuffer& fb, std::string& out, std::string& error) {
    Sink sink{&out, &error};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, failed, warned);
    if (!png) {
        error = "PNG encoding failed: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Declared before setjmp so that a longjmp back leaves nothing to unwind.
    std::array<png_byte, Framebuffer::width / 8> packed{};
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info) error = "PNG encoding failed: out of memory";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, put, flush);
    png_set_IHDR(png, info, Framebuffer::width, Framebuffer::height, 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < Framebuffer::height; ++y) {
        const bool* row = fb.row(y);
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

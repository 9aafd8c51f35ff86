// The one file that speaks PNG. It encodes into memory: the file itself is
// written by whoever saves it, so every write and its reason are seen there.
#include "formats/png.h"

#include <png.h>

#include <algorithm>
#include <vector>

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

// The picture through png, one packed row at a time in packed (room for a
// row, made by the caller: a longjmp back here leaves nothing to unwind).
bool encode(png_structp png, const OneBitImage& image, Sink& sink, png_byte* packed) {
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        if (!info) *sink.error = "PNG encoding failed: out of memory";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, put, flush);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t row_bytes = (size_t(image.width) + 7) / 8;
    for (int y = 0; y < image.height; ++y) {
        const bool* row = image.pixels + size_t(y) * size_t(image.width);
        std::fill(packed, packed + row_bytes, png_byte(0));
        for (int x = 0; x < image.width; ++x)
            if (row[x]) packed[size_t(x / 8)] |= png_byte(0x80 >> (x % 8));
        png_write_row(png, packed);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool encode_png(const OneBitImage& image, std::string& out, std::string& error) {
    Sink sink{&out, &error};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, failed, warned);
    if (!png) {
        error = "PNG encoding failed: out of memory";
        return false;
    }
    std::vector<png_byte> packed((size_t(image.width) + 7) / 8);
    return encode(png, image, sink, packed.data());
}

}  // namespace velkor::plat

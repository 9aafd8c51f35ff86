/*
 * Saves one frame as a pair of numbered files, a PNG of the screen and a CSV of its samples.
 * saveframe wraps the caller's samples in FrameColumns and takes the directory and the screen from
 * the shared Pc; save_frame then picks a number, creates both files, fills them and closes them.
 * Errors travel up as one line of text and end in the status note. check_save_dir stands apart and
 * tests a directory on its own.
 */
#include "graphics/save.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "graphics.h"
#include "pc.h"

namespace velkor::plat {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Creates path for writing, failing if it exists already.
File create_new(const std::string& path, std::string& error) {
    // O_EXCL makes the test and the creation one step, so a file that appears after the exists
    // check is not overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
    }
    return File(f);
}

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as taken.
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool check_save_dir(const std::string& dir, std::string& error) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
        error = "--save " + dir + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = "--save " + dir + ": not a directory";
        return false;
    }
    // Creating a file in a directory takes search permission as well as write.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "--save " + dir + ": cannot write there: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool write_png(const Framebuffer& fb, std::FILE* out, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // Declared before setjmp so that a longjmp back leaves nothing to unwind.
    std::array<png_byte, Framebuffer::width / 8> packed{};
    // libpng reports an error in the calls below by jumping back here, where setjmp then returns
    // nonzero.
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
        // The bits are only ever set below, so the previous row has to be wiped first.
        packed.fill(0);
        // Eight pixels to a byte, leftmost in the top bit: x = 10 sets 0x20 in byte 1. A lit pixel
        // is 1, which is white in one-bit gray.
        for (int x = 0; x < Framebuffer::width; ++x)
            if (row[x]) packed[size_t(x / 8)] |= png_byte(0x80 >> (x % 8));
        png_write_row(png, packed.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_csv(const FrameColumns& c, std::FILE* out) {
    std::fputs("column,time_us,code,volts\n", out);
    // One line for each screen column, so codes must hold 640 values.
    for (int x = 0; x < Framebuffer::width; ++x) {
        // Time counts from the trigger column and is negative before it: with trigcol 320 and a
        // period of 10, column 0 is at -3200.
        long t = long(x - c.trigcol) * c.period_us;
        // Code 127 is zero volts and 128 steps make the full scale: with fullscale 5, code 191
        // gives 64 * 5 / 128 = 2.5.
        double v = (int(c.codes[x]) - 127) * double(c.fullscale) / 128.0;
        std::fprintf(out, "%d,%ld,%d,%.6f\n", x, t, int(c.codes[x]), v);
    }
    return std::ferror(out) == 0;
}

bool save_frame(const std::string& dir, const Framebuffer& fb, const FrameColumns& cols,
                std::string& base, std::string& error) {
    // Takes the first number for which neither file exists, counting from 1 at each save; a lone
    // PNG or CSV is enough to skip its number.
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/scope-%04d", n);
        base = dir + name;
        std::string png = base + ".png", csv = base + ".csv";
        if (exists(png) || exists(csv)) continue;
        File p = create_new(png, error);
        if (!p) {
            if (errno == EEXIST) continue;  // taken meanwhile
            return false;
        }
        File c = create_new(csv, error);
        if (!c) {
            if (errno == EEXIST) continue;  // the PNG stays: its number is spent
            return false;
        }
        if (!write_png(fb, p.get(), error)) {
            error = png + ": " + error;
            return false;
        }
        if (!write_csv(cols, c.get())) {
            error = csv + ": write failed";
            return false;
        }
        // Taken out of their owners because FileCloser drops fclose's result, and buffered data
        // may fail to be written only at closing.
        std::FILE* pf = p.release();
        std::FILE* cf = c.release();
        bool ok = std::fclose(pf) == 0;
        if (!ok) error = png + ": " + std::strerror(errno);
        // The CSV is closed even when the PNG failed; testing ok second keeps the first error.
        if (std::fclose(cf) != 0 && ok) {
            ok = false;
            error = csv + ": " + std::strerror(errno);
        }
        return ok;
    }
}

}  // namespace velkor::plat

namespace velkor {

int16_t saveframe(const uint8_t* codes, int16_t trigcol, int16_t period_us, float fullscale) {
    plat::Pc& p = plat::pc();
    // Without a save directory there is nothing to do, and that counts as success.
    if (p.save_dir.empty()) return 0;
    std::string base, error;
    plat::FrameColumns cols{codes, trigcol, period_us, fullscale};
    if (plat::save_frame(p.save_dir, p.fb, cols, base, error)) return 0;
    p.status.note = "could not save the frame: " + error;
    return -1;
}

}  // namespace velkor

/*
 * Saves the graphics screen as a numbered PNG with a CSV of the trace's columns beside it.
 * saveframe is the program's way in: it does nothing without a save directory, and otherwise has
 * save_frame find a free number, create both files and fill them. Errors travel up as text and end
 * in the status note. check_save_dir tests a directory without writing to it.
 */
#include "services/saveframe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "graphics.h"
#include "pc.h"
#include "services/png.h"

namespace velkor::plat {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Creates path for writing, failing if it exists already.
File create_new(const std::string& path, std::string& error) {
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

// lstat does not follow links, so a dangling link counts as taken, just as O_EXCL would refuse it.
bool exists(const std::string& path) {
    struct stat st;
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
    // Creating a file in a directory takes both write and search permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = "--save " + dir + ": cannot write there: " + std::strerror(errno);
        return false;
    }
    return true;
}

bool write_csv(const FrameColumns& c, std::FILE* out) {
    std::fputs("column,time_us,code,volts\n", out);
    for (int x = 0; x < Framebuffer::width; ++x) {
        // Time counts from the trigger column: with trigcol 100 and a period of 50 us, column 98
        // is at -100. codes must hold Framebuffer::width entries.
        long t = long(x - c.trigcol) * c.period_us;
        // Code 127 is 0 V. At a full scale of 5 V, code 255 gives 5 V and code 0 about -4.96 V.
        double v = (int(c.codes[x]) - 127) * double(c.fullscale) / 128.0;
        std::fprintf(out, "%d,%ld,%d,%.6f\n", x, t, int(c.codes[x]), v);
    }
    // This sees errors up to now; what is still buffered is written by the fclose in save_frame,
    // which checks it.
    return std::ferror(out) == 0;
}

bool save_frame(const std::string& dir, const Framebuffer& fb, const FrameColumns& cols,
                std::string& base, std::string& error) {
    // The search starts at 1 on each call and passes over a number if either of its two files
    // exists, so a pair shares one base name.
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
        // Released from their owners so that the result of fclose can be read: a full disk may
        // show only there, and FileCloser discards it.
        std::FILE* pf = p.release();
        std::FILE* cf = c.release();
        bool ok = std::fclose(pf) == 0;
        if (!ok) error = png + ": " + std::strerror(errno);
        // fclose stands first in the condition so that the CSV is closed even after the PNG
        // failed; the PNG's error is then the one kept.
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
    // No save directory means saving is off, which the program sees as success.
    if (p.save_dir.empty()) return 0;
    std::string base, error;
    plat::FrameColumns cols{codes, trigcol, period_us, fullscale};
    if (plat::save_frame(p.save_dir, p.fb, cols, base, error)) return 0;
    p.status.note = "could not save the frame: " + error;
    return -1;
}

}  // namespace velkor

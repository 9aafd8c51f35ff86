/*
 * Encodes a graphics screen and its samples, writes them as one numbered frame in a directory, and
 * adds a row of measurements there. The program's saveframe gets a number from next_frame and
 * passes it to keep_frame, which has save_frame write the three files and appends the row only
 * once those are in place. Recorder::pass goes through the same keep_frame. The number asked for
 * is only where the search starts; the one FrameDir::save returns is the frame's own, and the row
 * and the notes use that.
 */
#include "services/outputs/saveframe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "graphics.h"
#include "pc.h"
#include "services/outputs/framedir.h"
#include "services/outputs/isotime.h"
#include "services/outputs/linelog.h"
#include "services/outputs/measure.h"
#include "services/run/publish.h"
#include "services/run/run.h"

namespace velkor::plat {

namespace {

// The files of a frame, in the order they are written.
constexpr std::array<const char*, 3> frame_exts{".png", ".csv", ".sr"};

// DIR's parent as a path: "." for a name with no slash.
std::string parent_of(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return ".";
    // A slash at index 0 means the root: "/caps" gives "/", where substr would give an empty path.
    // "runs/caps/" lost its last slash above and gives "runs".
    return slash == 0 ? "/" : dir.substr(0, slash);
}

// named is the start of the error line, already ended with ": ", so that the caller decides which
// path the reason is pinned to.
bool writable_dir(const std::string& dir, const std::string& named, std::string& error) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
        error = named + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = named + "not a directory";
        return false;
    }
    // Making a file in a directory takes search permission as well as write permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = named + "cannot write there: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool check_save_dir(const std::string& dir, std::string& error, const std::string& option) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 && errno == ENOENT) {
        // One level is made; a parent that is missing too is a typing slip.
        std::string parent = parent_of(dir);
        // With runs missing too, --save runs/caps gives "--save runs/caps: runs: No such file or
        // directory".
        return writable_dir(parent, option + " " + dir + ": " + parent + ": ", error);
    }
    return writable_dir(dir, option + " " + dir + ": ", error);
}

bool make_save_dir(const std::string& dir, std::string& error, const std::string& option) {
    // A single mkdir makes only the last level, so a missing parent fails here with ENOENT. A name
    // that is already there counts as made.
    if (::mkdir(dir.c_str(), 0777) == 0 || errno == EEXIST) return true;
    error = option + " " + dir + ": cannot make it: " + std::strerror(errno);
    return false;
}

std::string frame_base(const std::string& dir, int number) {
    char name[32];
    // Four digits are the least, not the most: 7 gives scope-0007 and 12345 gives scope-12345. The
    // buffer holds any int.
    std::snprintf(name, sizeof name, "/scope-%04d", number);
    return dir + name;
}

std::string frame_files(const std::string& dir, int number) {
    std::string s = frame_base(dir, number) + " (";
    // This compares pointers, not text; it finds the last one because ext comes from the same
    // array.
    for (const char* ext : frame_exts) s += std::string(ext) + (ext == frame_exts.back() ? ")" : " ");
    return s;
}

std::string frames_text(long n) { return std::to_string(n) + (n == 1 ? " frame" : " frames"); }

int next_frame(const std::string& dir, std::string& error) {
    FrameDir d;
    if (int err = d.open(dir)) {
        error = dir + ": " + std::strerror(err);
        return 0;
    }
    // Asking for the number also changes the directory, since tidy() cleans up before it gives the
    // highest number. The result is at least 1 on success, which leaves 0 free to mean failure.
    return d.tidy() + 1;
}

int save_frame(const FormatTable& formats, const std::string& dir, const Framebuffer& fb, const FrameColumns& cols,
               int from, std::string& error) {
    std::string png, sr, csv = formats.frame_csv(cols);
    const OneBitImage image{Framebuffer::width, Framebuffer::height, fb.row(0)};
    // All three files are encoded in memory before the directory is opened, so a failed encoding
    // leaves nothing on the disk.
    if (!formats.encode_png(image, png, error) || !formats.encode_srzip(cols, sr, error)) {
        error = frame_base(dir, from) + ": " + error;
        return 0;
    }
    FrameDir d;
    if (int err = d.open(dir)) {
        error = frame_base(dir, from) + ".png: " + std::strerror(err);
        return 0;
    }
    // Extension and content are paired by position here, so a change of order in frame_exts must
    // be made here too.
    const FrameDir::Part parts[] = {{frame_exts[0], png}, {frame_exts[1], csv}, {frame_exts[2], sr}};
    return d.save(parts, from, error);
}

Kept keep_frame(const FormatTable& formats, const std::string& dir, const Framebuffer& fb, const FrameColumns& cols,
               int from) {
    Kept k;
    std::string error;
    k.number = save_frame(formats, dir, fb, cols, from, error);
    if (!k.number) {
        k.lost = "could not save the frame: " + error;
        return k;
    }
    // Named inside the directory itself: a link planted there is not followed.
    FrameDir d;
    LineLog log;
    std::string row = measure_row(k.number, iso_time_now(), cols, measure(cols));
    int err = d.open(dir);
    if (err) error = dir + ": " + std::strerror(err);
    // The steps stop at the first failure, and error then holds that step's reason.
    if (err ||
        !log.open_in(d.fd(), "measurements.csv", dir + "/measurements.csv", measure_header, error) ||
        !log.append(row, error) || !log.sync(error))  // on the disk with the frame's files
        k.lost = "could not add the frame's measurements: " + error;
    // When only the row failed, number stays set beside lost: the frame's files are there, and the
    // caller must look at both.
    return k;
}

}  // namespace velkor::plat

namespace velkor {

// Returns 0 when the frame and its row were written, and also when no directory was asked for; -1
// when anything was lost.
int16_t saveframe(const uint8_t* codes, int16_t trigcol, int16_t period_us, float fullscale) {
    plat::Run& r = plat::run();
    if (r.outputs.save_dir.empty()) return 0;
    plat::FrameColumns cols{codes, trigcol, period_us, fullscale};
    // Numbered on after the highest there, so that names sort by time. A
    // directory that cannot be read fails the save itself, with its reason.
    std::string error;
    int next = std::max(plat::next_frame(r.outputs.save_dir, error), 1);
    plat::Kept k = plat::keep_frame(*r.outputs.formats, r.outputs.save_dir, plat::pc().fb, cols, next);
    // Goes by the number, not by lost: a frame whose row failed still counts as saved here, though
    // it is reported as a loss below.
    if (k.number != 0) plat::seen_frame_saved(r);
    if (k.lost.empty()) {
        r.report.shown("saved " + plat::frame_files(r.outputs.save_dir, k.number));
        return 0;
    }
    r.report.lost_on_closing(k.lost);
    return -1;
}

}  // namespace velkor

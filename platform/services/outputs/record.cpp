#include "services/outputs/record.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pc.h"
#include "reports.h"
#include "services/outputs/saveframe.h"

namespace velkor::plat {

void Recorder::stop(Reports& reports, const std::string& why, bool lost) {
    stopped_ = true;
    std::string line = "recording stopped: " + why;
    if (lost) reports.lost(line);  // frames that should have been kept were not
    else reports.noted(line);
}

void Recorder::pass(const Pc& pc, Reports& reports, const FrameColumns& cols) {
    if (stopped_) return;
    struct statvfs fs;
    if (::statvfs(dir_.c_str(), &fs) != 0) {
        stop(reports, dir_ + ": " + std::strerror(errno), true);
        return;
    }
    if (uint64_t(fs.f_bavail) * fs.f_frsize < min_free_bytes) {
        stop(reports, dir_ + ": less than 64 MB free", true);
        return;
    }
    if (next_ == 0) {
        // Numbered on after the highest there, never into a gap, so that
        // the names sort in the order the frames were taken. A directory
        // that cannot be read fails the save itself, with its reason.
        std::string error;
        next_ = std::max(next_frame(dir_, error), 1);
    }
    Kept k = keep_frame(formats_, dir_, pc.fb, cols, next_);
    if (k.number) {
        next_ = k.number + 1;
        ++recorded_;
    }
    if (!k.lost.empty()) {
        stop(reports, k.lost, true);
        return;
    }
    if (recorded_ >= max_) {
        stop(reports, frames_text(recorded_) + ", as --record-max asks", false);
        return;
    }
    reports.shown("recorded " + frame_files(dir_, k.number) + ", " + frames_text(recorded_) + " so far");
}

}  // namespace velkor::plat

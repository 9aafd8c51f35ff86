#include "services/outputs/record.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

#include "pc.h"
#include "services/run/run.h"
#include "services/outputs/saveframe.h"

namespace velkor::plat {

void Recorder::stop(Pc&, const std::string& why, bool lost) {
    stopped_ = true;
    std::string line = "recording stopped: " + why;
    if (lost) report_lost(line);  // frames that should have been kept were not
    else report_notice(line);
}

void Recorder::pass(Pc& pc, const FrameColumns& cols) {
    if (stopped_) return;
    struct statvfs fs;
    if (::statvfs(dir_.c_str(), &fs) != 0) {
        stop(pc, dir_ + ": " + std::strerror(errno), true);
        return;
    }
    if (uint64_t(fs.f_bavail) * fs.f_frsize < min_free_bytes) {
        stop(pc, dir_ + ": less than 64 MB free", true);
        return;
    }
    Kept k = keep_frame(dir_, pc.fb, cols, next_);
    if (k.number) {
        next_ = k.number + 1;
        ++recorded_;
    }
    if (!k.lost.empty()) {
        stop(pc, k.lost, true);
        return;
    }
    if (recorded_ >= max_) stop(pc, std::to_string(recorded_) + " frames, as --record-max asks", false);
}

}  // namespace velkor::plat

/*
 * The line of the latest register access stays open on disk order while repeats only raise a
 * count, and whatever comes next, be it another call, a note, a flush or the destructor, closes
 * it.
 */
#include "ppdev/calllog.h"

#include <cinttypes>

namespace velkor::ppdev {
namespace {

// Register accesses come by the thousand; anything else is worth seeing at once.
bool access(const std::string& what) {
    return what.rfind("PPWDATA", 0) == 0 || what.rfind("PPRSTATUS", 0) == 0 || what.rfind("PPRDATA", 0) == 0;
}

}  // namespace

CallLog::CallLog(const std::string& path) {
    if (path.empty()) return;
    out_ = std::fopen(path.c_str(), "w");
    // An empty path has returned by now with ok_ still true, so only a failed open clears it.
    ok_ = out_ != nullptr;
}

CallLog::~CallLog() {
    if (!out_) return;
    end_run();
    std::fclose(out_);
}

// Needs out_ non-null; with no run open it writes nothing.
void CallLog::end_run() {
    if (repeats_ > 1) std::fprintf(out_, "  (x%" PRIu64 ")", repeats_);
    if (!last_.empty()) std::fputc('\n', out_);
    last_.clear();
    repeats_ = 0;
}

void CallLog::call(uint64_t t_us, uint64_t file, const std::string& what) {
    if (!out_) return;
    std::lock_guard lock(m_);
    // The time is left out so that repeats match: one access at 5, 6 and 7 gives a single line at
    // 5 ending in (x3).
    std::string key = "file" + std::to_string(file) + " " + what;
    if (key == last_) {
        ++repeats_;
        return;
    }
    end_run();
    std::fprintf(out_, "%10" PRIu64 " %s", t_us, key.c_str());
    last_ = key;
    repeats_ = 1;
    // Ending the run empties last_, so a repeat of such a call gets its own line.
    if (!access(what)) {
        end_run();
        std::fflush(out_);
    }
}

void CallLog::note(const std::string& line) {
    if (!out_) return;
    std::lock_guard lock(m_);
    end_run();
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

void CallLog::flush() {
    if (!out_) return;
    std::lock_guard lock(m_);
    // The same access after this starts a new line and count.
    end_run();
    std::fflush(out_);
}

}  // namespace velkor::ppdev

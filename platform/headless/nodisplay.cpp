/*
 * Writes a run's news as time-stamped lines, flushed one by one. Presenting, pumping and ticking
 * all go through tell(), which compares the run with what was already said, so calling it often
 * repeats nothing.
 */
#include "headless/nodisplay.h"

#include <time.h>

#include "pc.h"
#include "services/outputs/isotime.h"
#include "services/run/report.h"
#include "services/run/run.h"

namespace velkor::plat {
namespace {

constexpr uint64_t readout_every_us = 1'000'000;
constexpr long idle_ns = 50'000'000;

}  // namespace

void NoDisplayPresenter::say(const std::string& line) {
    std::fprintf(out_, "%s velkor: %s\n", iso_time_now().c_str(), line.c_str());
    std::fflush(out_);
}

void NoDisplayPresenter::tell(const Pc& pc, const Run& run) {
    const RunReport& report = run.report;
    for (; losses_told_ < report.losses().size(); ++losses_told_) say(report.losses()[losses_told_]);
    for (; notices_told_ < report.notices().size(); ++notices_told_) say(report.notices()[notices_told_]);
    if (run.status.protocol != protocol_told_) {
        // An emptied protocol text is remembered too, though not said, so the same text coming
        // back later gets a new line.
        protocol_told_ = run.status.protocol;
        if (!protocol_told_.empty()) say(protocol_told_);
    }
    if (!verbose_) return;
    if (report.note() != note_told_) {
        note_told_ = report.note();
        if (!note_told_.empty()) say(note_told_);
    }
    uint64_t now = pc.clock.now();
    const std::string& readout = run.status.readout;
    if (readout.empty()) return;
    // Without readout_ever_ the first readout would be held back while the clock is under one
    // second. After a line at 5,000,000, one at 5,900,000 is skipped and one at 6,000,000 is said.
    if (readout_ever_ && now - readout_at_us_ < readout_every_us) return;
    readout_at_us_ = now;
    readout_ever_ = true;
    say(readout);
}

void NoDisplayPresenter::tick(Pc& pc) { tell(pc, run()); }

void NoDisplayPresenter::pump(Pc& pc, const Run& run, bool wait) {
    tell(pc, run);
    // No keys but the script's, which are typed elsewhere: a wait for a
    // person's key lasts until a signal ends the run.
    while (wait) {
        // The loop has no exit of its own: only poll_stop() can end it, looked at about every 50
        // ms.
        poll_stop();
        timespec slice{0, idle_ns};
        nanosleep(&slice, nullptr);
    }
}

}  // namespace velkor::plat

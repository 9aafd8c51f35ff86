/*
 * Writes what the run observes into the board's draft and publishes that as a new snapshot. The
 * draft lives on between calls, so a function sets only the fields it knows and the others keep
 * their last values. Loss and recorded-frame counts are copied in from the report and the
 * recorder, while passes, readings and saved frames are counted here.
 */
#include "services/run/publish.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "formats/frame.h"
#include "services/outputs/dvmwatch.h"
#include "services/outputs/measure.h"
#include "services/outputs/record.h"
#include "services/run/run.h"
#include "services/run/snapshot.h"

namespace velkor::plat {
namespace {

// A float of the program as the decimal it stands for (2.4f as 2.4, not
// 2.4000000953674316): the shortest digits that give that float back.
double decimal(double value) {
    float f = float(value);
    char s[32];
    // The shortest form depends on the argument's type: given the double, to_chars would write
    // 2.4000000953674316 in full. One byte of s is held back for the terminator strtod needs.
    auto [end, ec] = std::to_chars(s, s + sizeof s - 1, f);
    if (ec != std::errc()) return value;
    *end = '\0';
    return std::strtod(s, nullptr);
}

// The counts that live elsewhere, copied into the draft.
void take_counts(Run& run, RunSnapshot& d) {
    d.counts.losses = run.report.lost_count();
    if (run.outputs.recorder) d.counts.frames_recorded = uint64_t(run.outputs.recorder->recorded());
}

}  // namespace

void seen_trace(Run& run, uint64_t now_us, const FrameColumns& cols, const Measurements& m) {
    if (!run.board) return;
    RunSnapshot& d = run.board->draft();
    // A new object for each pass, since published snapshots share the trace by pointer and a
    // reader may still hold the previous one.
    auto t = std::make_shared<TraceSeen>();
    t->pass = ++d.counts.passes;
    std::copy(cols.codes, cols.codes + FrameColumns::count, t->codes.begin());
    t->trigcol = cols.trigcol;
    t->period_us = cols.period_us;
    t->range_v = decimal(cols.fullscale);
    t->seen_unix_s = unix_now();
    t->seen_us = now_us;
    t->measured = m;
    d.settings.period_us = cols.period_us;
    d.settings.range_v = t->range_v;
    // The move leaves t null, so range_v is read from it before this.
    d.trace = std::move(t);
    d.unit_responding = true;
    take_counts(run, d);
    run.board->publish();
}

void seen_reading(Run& run, uint64_t now_us, double range_v, int code, double volts) {
    if (!run.board) return;
    RunSnapshot& d = run.board->draft();
    ReadingSeen& r = d.dvm;
    r.any = r.open = true;
    r.volts = decimal(volts);
    r.code = code;
    r.range_v = decimal(range_v);
    r.over_range = over_range(code);
    ++r.readings;
    r.seen_unix_s = unix_now();
    r.seen_us = now_us;
    d.settings.range_v = r.range_v;
    d.unit_responding = true;
    run.board->publish();
}

void seen_voltmeter_closed(Run& run) {
    // Without an open reading there is nothing to mark stale; the last volts stay in the draft.
    if (!run.board || !run.board->draft().dvm.open) return;
    run.board->draft().dvm.open = false;
    run.board->publish();
}

void seen_settings(Run& run, int mode, double level_v, int slope, int position, double fullscale_v, int trigad) {
    if (!run.board) return;
    SettingsSeen& s = run.board->draft().settings;
    s.any = true;
    s.mode = mode;
    s.trigger_level_v = decimal(level_v);
    s.rising = slope != 0;
    s.position = position;
    // Set whatever the mode, while the status line's trigger warning also needs a nonzero mode.
    s.level_in_range = trigad != -1;
    s.range_v = decimal(fullscale_v);
    run.board->publish();
}

void seen_screen(Run& run, int screen) {
    if (!run.board || run.board->draft().screen == screen) return;
    run.board->draft().screen = screen;
    run.board->publish();
}

void seen_port(Run& run, uint16_t dataport) {
    if (!run.board || run.board->draft().settings.port == dataport) return;
    run.board->draft().settings.port = dataport;
    run.board->publish();
}

void seen_unit_missing(Run& run) {
    if (!run.board) return;
    run.board->draft().unit_responding = false;
    run.board->publish();
}

void seen_frame_saved(Run& run) {
    if (!run.board) return;
    ++run.board->draft().counts.frames_saved;
    take_counts(run, run.board->draft());
    run.board->publish();
}

void seen_report(Run& run) {
    if (!run.board) return;
    RunSnapshot& d = run.board->draft();
    // A copy, because take_counts overwrites the draft's counts; a notice that leaves both numbers
    // alone publishes nothing.
    const CountsSeen before = d.counts;
    take_counts(run, d);
    if (d.counts.losses != before.losses || d.counts.frames_recorded != before.frames_recorded) run.board->publish();
}

bool says_unit_missing(const char* text, int length) {
    // The menu's line after any exchange whose wait met its bound.
    static constexpr char words[] = "Unit not responding";
    constexpr int n = sizeof words - 1;
    // n is 19, and the length test comes first so memcmp stays inside text; a longer line matches
    // by its start.
    return length >= n && std::memcmp(text, words, n) == 0;
}

}  // namespace velkor::plat

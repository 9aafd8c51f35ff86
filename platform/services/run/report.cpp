/*
 * Losses and notices are cleaned by printable, listed once each and passed to say, which makes the
 * line the current alert and calls on_change. A loss leaves the alert in two steps: looked marks
 * it as read on the screen that is up, then screen_up with a different screen clears it. Other
 * alerts time out in alert_at.
 */
#include "services/run/report.h"

#include <algorithm>

#include "clock/clock.h"
#include "services/run/printable.h"

namespace velkor::plat {
namespace {

bool has(const std::vector<std::string>& list, const std::string& line) {
    return std::find(list.begin(), list.end(), line) != list.end();
}

void once(std::vector<std::string>& list, const std::string& line) {
    if (!has(list, line)) list.push_back(line);  // said once is enough
}

}  // namespace

uint64_t RunReport::now() const { return clock_ ? clock_->now() : 0; }

void RunReport::say(Kind kind, const std::string& line) {
    last_ = line;
    // The new line replaces any earlier alert, even an unread loss, which losses_ still holds.
    alert_ = Alert{line, kind, now()};
    if (on_change) on_change();
}

// What a file, a path or the unit put in a line is shown, not obeyed.
void RunReport::lost(const std::string& text) {
    const std::string line = printable(text);
    once(losses_, line);
    // Counted before say, whose on_change may read the total; the same loss twice gives one line
    // but a count of 2.
    ++lost_count_;
    say(Kind::Loss, line);
}

void RunReport::lost_on_closing(const std::string& text) {
    closing_.push_back(printable(text));  // every time: each failed close is told
    lost(text);
}

void RunReport::noted(const std::string& text) {
    const std::string line = printable(text);
    once(notices_, line);
    say(Kind::Notice, line);
}

void RunReport::shown(const std::string& text) { say(Kind::Shown, printable(text)); }

void RunReport::tell_at_end(const std::string& text) { once(at_end_, printable(text)); }

void RunReport::set_note(std::string note) { note_ = std::move(note); }

std::string RunReport::alert_at(uint64_t now_us) const {
    if (alert_.line.empty()) return "";
    if (alert_.kind == Kind::Loss) return alert_.line;  // screen_up clears it
    // A notice made at 1,000,000 shows through 4,999,999 and is gone at 5,000,000.
    return now_us - alert_.at_us < fade_us ? alert_.line : "";
}

void RunReport::looked() {
    // Only the first look counts, so the remembered screen is the one where the loss was first
    // read.
    if (alert_.kind != Kind::Loss || alert_.seen || alert_.line.empty()) return;
    alert_.seen = true;
    alert_.screen = screen_;
}

void RunReport::screen_up(int screen) {
    screen_ = screen;
    if (alert_.kind == Kind::Loss && alert_.seen && screen != alert_.screen) alert_ = Alert{};
}

std::vector<std::string> RunReport::end_lines() const {
    std::vector<std::string> lines;
    for (const auto* list : {&losses_, &notices_, &at_end_})
        for (const std::string& line : *list) once(lines, line);
    return lines;
}

std::vector<std::string> RunReport::end_only() const {
    std::vector<std::string> lines;
    for (const std::string& line : at_end_)
        if (!has(losses_, line) && !has(notices_, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> RunReport::take_closing() {
    std::vector<std::string> lines;
    lines.swap(closing_);
    return lines;
}

}  // namespace velkor::plat

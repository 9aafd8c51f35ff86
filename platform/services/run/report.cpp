#include "services/run/report.h"

#include <algorithm>

#include "services/run/printable.h"

namespace velkor::plat {
namespace {

bool has(const std::vector<std::string>& list, const std::string& line) {
    return std::find(list.begin(), list.end(), line) != list.end();
}

}  // namespace

// What a file, a path or the unit put in a line is shown, not obeyed.
void RunReport::say(std::vector<std::string>& list, const std::string& text) {
    const std::string line = printable(text);
    if (!has(list, line)) list.push_back(line);  // said once is enough
    alert_ = line;
    changed();
}

void RunReport::lost(const std::string& line) { say(losses_, line); }

void RunReport::lost_on_closing(const std::string& line) {
    closing_.push_back(printable(line));  // every time: each failed close is told
    say(losses_, line);
}

void RunReport::noted(const std::string& line) { say(notices_, line); }

void RunReport::tell_at_end(const std::string& line) {
    if (!has(at_end_, printable(line))) at_end_.push_back(printable(line));
}

void RunReport::set_note(std::string note) {
    note_ = std::move(note);
}

std::vector<std::string> RunReport::end_lines() const {
    std::vector<std::string> lines;
    for (const auto* list : {&losses_, &notices_, &at_end_})
        for (const std::string& line : *list)
            if (!has(lines, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> RunReport::take_closing() {
    std::vector<std::string> lines;
    lines.swap(closing_);
    return lines;
}

}  // namespace velkor::plat

/*
 * Builds the status line from the PC and the run, and tells presenters when a redraw is due.
 * status_parts gathers the texts in display order; status_line joins them, adds the key hint if
 * there is room, and otherwise lets fitted cut parts by rank. ScreenWatch compares the same parts,
 * uncut, with what it saw last, so a change in them counts even where the width hides it.
 */
#include "services/run/statusline.h"

#include <algorithm>
#include <vector>

#include "pc.h"
#include "platform.h"
#include "port/lpt.h"
#include "services/run/run.h"

namespace velkor::plat {

namespace {

// The parts of the line in the order shown, each with the rank at which it
// is cut when the line is narrow (lowest first).
struct Part {
    std::string text;
    int rank;
};

std::vector<Part> status_parts(const Pc& pc, const Run& run) {
    std::vector<Part> parts{
        {pc.port ? pc.port->name() : "no port", 99},
        {run.status.settings, 1},
        {run.status.trigger, 3},
        {run.status.protocol, 4},
        {run.report.note(), 2},
        {run.report.alert_at(pc.clock.now()), 5},
        {run.status.readout, 0},
    };
    // Empty parts go before joining, or they would leave doubled separators in the line.
    std::erase_if(parts, [](const Part& p) { return p.text.empty(); });
    return parts;
}

std::string joined(std::string_view prefix, const std::vector<Part>& parts, std::string_view sep) {
    std::string s(prefix);
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) s += sep;
        s += parts[k].text;
    }
    return s;
}

// Fewer than this many characters of a part say nothing useful.
constexpr size_t least_part = 12;

// Goes up the ranks, lowest first, until the line fits: a part is shortened if enough of it would
// remain, else dropped before the next rank is tried. The unit's name has rank 99, which the loop
// does not reach, so it is not dropped.
std::string fitted(std::string_view prefix, std::vector<Part> parts, std::string_view sep, size_t width) {
    for (int rank = 0; rank < 99; ++rank) {
        std::string line = joined(prefix, parts, sep);
        if (line.size() <= width) return line;
        auto at = std::find_if(parts.begin(), parts.end(), [rank](const Part& p) { return p.rank == rank; });
        if (at == parts.end()) continue;
        std::vector<Part> without = parts;
        without.erase(without.begin() + (at - parts.begin()));
        // The room the others take, including the separator this part needs. With width 60 and
        // rest 45 the part is cut to 15 characters; with rest 50 only 10 would be left, under
        // least_part, so it is dropped.
        const size_t rest = joined(prefix, without, sep).size() + sep.size();
        if (rest + least_part <= width) {
            at->text = shorten(at->text, width - rest);
            return joined(prefix, parts, sep);
        }
        parts = std::move(without);
    }
    // Only the prefix and the unit's name are left by now, and they are cut as one text.
    return shorten(joined(prefix, parts, sep), width);
}

}  // namespace

std::string status_text(const Pc& pc, const Run& run, std::string_view sep) {
    return joined("", status_parts(pc, run), sep);
}

std::string status_hint(const Run& run) {
    switch (run.status.screen) {
    case velkor::SCREEN_MENU: return "F1-F10";
    case velkor::SCREEN_DVM: return "Esc: menu";
    case velkor::SCREEN_SCOPE:
    case velkor::SCREEN_INFO: return "any key: menu";
    default: return "";
    }
}

std::string shorten(std::string_view text, size_t width) {
    static constexpr std::string_view dots = "...";
    if (text.size() <= width) return std::string(text);
    if (width <= dots.size()) return std::string(dots.substr(0, width));
    // For "alpha beta gamma" in 13, room is 10; the blank at 10 is found, cut lands after "beta",
    // and the result is "alpha beta...".
    const size_t room = width - dots.size();
    // After the last word that fits, without the separators that follow it.
    size_t cut = text.rfind(' ', room);
    if (cut != std::string_view::npos) cut = text.find_last_not_of(" |-", cut) + 1;
    // One long word (a path) is cut inside rather than dropped whole.
    if (cut == std::string_view::npos || cut < room / 2) {
        cut = room;
        while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
    }
    return std::string(text.substr(0, cut)) + std::string(dots);
}

std::string status_line(const Pc& pc, const Run& run, std::string_view prefix, std::string_view sep, size_t width,
                        bool pad) {
    std::vector<Part> parts = status_parts(pc, run);
    std::string s = joined(prefix, parts, sep);
    const std::string hint = status_hint(run);
    const std::string_view gap = pad ? "  " : sep;
    // The hint is added only beside an uncut line. With pad, width 40, a line of 20 and a hint of
    // 9 leave 11 blanks between them.
    if (!hint.empty() && s.size() + gap.size() + hint.size() <= width) {
        s += pad ? std::string(width - s.size() - hint.size(), ' ') : std::string(gap);
        return s + hint;
    }
    s = fitted(prefix, std::move(parts), sep, width);
    // fitted returns at most width, so this resize can add blanks but not cut text.
    if (pad) s.resize(width, ' ');
    return s;
}

bool ScreenWatch::changed(const Pc& pc, const Run& run) {
    const bool graphics = pc.fb.active();
    const uint64_t gen = graphics ? pc.fb.generation() : pc.text.generation();
    // The alert's text is part of this, so a notice that fades counts as a change although the
    // screen's generation stands still.
    std::string status = status_text(pc, run, "\n") + "\n" + status_hint(run);
    if (known_ && graphics == graphics_ && gen == generation_ && status == status_) return false;
    // The first call, and the first after forget, count as a switch too.
    switched_ = !known_ || graphics != graphics_;
    known_ = true;
    graphics_ = graphics;
    generation_ = gen;
    status_ = std::move(status);
    return true;
}

}  // namespace velkor::plat

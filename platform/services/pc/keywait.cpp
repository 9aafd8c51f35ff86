#include "services/pc/keywait.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "keyboard/keyscript.h"
#include "services/pc/keyfeed.h"
#include "pc.h"
#include "presenter.h"
#include "services/run/run.h"
#include "services/run/statusline.h"

namespace velkor::plat {
namespace {

// While the script pauses, the person's keys and the signals are looked at
// this often.
constexpr uint64_t idle_slice_us = 20'000;

bool waiting(const Pc& p, bool for_word) { return for_word ? p.keys.has_word() : !p.keys.empty(); }

// Whether what a person sees shows the text: the status line beside the
// screen, and the graphics screen's texts while it is on, else a row of the
// text screen.
bool shows(const Pc& p, const Run& r, const std::string& text) {
    if (status_text(p, r, " | ").find(text) != std::string::npos) return true;
    if (p.fb.active()) {
        for (const auto& t : p.fb.texts()) {
            if (t.text.find(text) != std::string::npos) return true;
        }
        return false;
    }
    for (int r = 0; r < TextScreen::rows; ++r) {
        if (p.text.row(r).find(text) != std::string::npos) return true;
    }
    return false;
}

// Runs of blanks made one space, ends trimmed.
std::string squeezed(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// What a person would have read on the screen instead, in one line: its
// rows (or the graphics screen's texts) that hold anything, then what the
// program waits for, " / " between.
std::string what_it_showed(const Pc& p, const Run& r) {
    constexpr size_t most = 400;  // the main menu whole
    std::vector<std::string> parts;
    if (p.fb.active()) {
        for (const auto& t : p.fb.texts()) parts.push_back(squeezed(t.text));
    } else {
        for (int row = 0; row < TextScreen::rows; ++row) parts.push_back(squeezed(p.text.row(row)));
    }
    parts.push_back(r.report.note());
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += " / ";
        out += part;
    }
    if (out.empty()) return "nothing";
    if (out.size() > most) out = out.substr(0, most - 3) + "...";
    return "\"" + out + "\"";
}

// When the script next wants to be asked; UINT64_MAX when it has nothing
// more to type.
uint64_t offer_script(Pc& p, Run& r, bool for_word) {
    if (!p.script || waiting(p, for_word)) return UINT64_MAX;
    KeyScript::Turn turn = p.script->ask(p.clock.now(), [&](const std::string& t) { return shows(p, r, t); });
    if (turn.key) p.keys.push(*turn.key);
    if (turn.answered) r.report.noted(turn.answered->note);
    if (turn.timed_out) {
        const ScriptStep& step = *turn.timed_out;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", double(turn.timed_out_after_us) / 1e6);
        std::string line = step.named.empty() ? "the screen did not show \"" + step.text + "\" within " +
                                                    seconds + " s; it showed "
                                              : step.named + " did not show within " + seconds +
                                                    " s; the screen showed ";
        r.report.lost("key script: " + line + what_it_showed(p, r));
        end_run(1);
    }
    return turn.look_again_us;
}

// The script's keys first (the presets set up the run), then the feed's. The
// feed looks at every ask (it reads the screen) and types only when no key
// waits; while it is there, a wait for keys asks it again and again.
uint64_t offer(Pc& p, Run& r, bool for_word) {
    uint64_t look = offer_script(p, r, for_word);
    if (p.feed) {
        if (auto k = p.feed->offer(p, r, waiting(p, for_word))) p.keys.push(*k);
        look = std::min(look, p.clock.now() + KeyFeed::ask_every_us);
    }
    return look;
}

}  // namespace

void offer_script_key(Pc& p, Run& r, bool for_word) { offer(p, r, for_word); }

void await_key(Pc& p, Run& r, bool for_word) {
    bool idled = false;
    for (;;) {
        uint64_t look = offer(p, r, for_word);
        if (waiting(p, for_word)) break;
        if (look == UINT64_MAX) {
            // Nothing more from the script: the person's keys, however long.
            while (!waiting(p, for_word)) r.presenter->pump(p, r, true);
            idled = true;
            break;
        }
        r.presenter->pump(p, r, false);
        if (waiting(p, for_word)) break;
        p.clock.idle_until(std::min(look, p.clock.now() + idle_slice_us));
        poll_stop();
    }
    if (idled) p.clock.waited();
}

}  // namespace velkor::plat

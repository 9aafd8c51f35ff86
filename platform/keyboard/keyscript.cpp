/*
 * Parses the text of a key script into steps and plays them back, one key per call.
 * parse_key_script appends to a KeySteps list, in which add_key joins neighbouring keys into one
 * step. KeyScript::ask walks such a list with the current time and a test for text on the screen;
 * it returns a key, a time to look again, a timeout or, at the script's end, an empty turn. Its
 * position and the running deadline persist between calls, so the times passed in must come from
 * one clock.
 */
#include "keyboard/keyscript.h"

#include <charconv>
#include <cmath>

#include "keyboard/keywords.h"

namespace velkor::plat {
namespace {

// Matched without regard to case. A name must not begin with a digit, a sign or a dot, since the
// parser types such words as characters.
constexpr KeyName names[] = {
    {"F1", key::F1},     {"F2", key::F2},     {"F3", key::F3},       {"F4", key::F4},
    {"F5", key::F5},     {"F6", key::F6},     {"F7", key::F7},       {"F8", key::F8},
    {"F9", key::F9},     {"F10", key::F10},   {"Esc", key::Esc},     {"Enter", key::Enter},
    {"Space", key::word(0x39, ' ')},          {"Backspace", key::Backspace},
    {"Tab", key::Tab},   {"Up", key::Up},     {"Down", key::Down},   {"Left", key::Left},
    {"Right", key::Right}, {"Home", key::Home}, {"End", key::End},   {"PgUp", key::PgUp},
    {"PgDn", key::PgDn}, {"Ins", key::Ins},   {"Del", key::Del}};

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Checks the whole text before adding a key, so refused text leaves the steps as they were. Line
// ends and tabs are refused here; Enter and Tab go by name.
bool type_text(std::string_view text, KeySteps& into) {
    for (char c : text) {
        auto w = key::ascii(uint8_t(c));
        if (!w || c == '\n' || c == '\r' || c == '\t') return false;
    }
    for (char c : text) add_key(into, *key::ascii(uint8_t(c)));
    return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr std::string_view wait_key = "wait=", wait_for_key = "wait-for=", timeout_key = "timeout=";

}  // namespace

const std::span<const KeyName> key_names = names;

// Neighbouring keys share a step: F1 followed by "ab" gives one step of three words, while a wait
// between them starts a new one. This relies on a default ScriptStep being of kind Keys.
void add_key(KeySteps& steps, uint16_t word) {
    if (steps.empty() || steps.back().kind != ScriptStep::Kind::Keys) steps.push_back({});
    steps.back().keys.push_back(char16_t(word));
}

std::optional<uint64_t> parse_seconds(std::string_view text) {
    double s = 0;
    // The fixed format takes no exponent: "1e3" stops at the e and is refused for its unread rest.
    // The negated comparison below also refuses NaN.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), s, std::chars_format::fixed);
    // A year at most: beyond that it is a typing slip, not a wait.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(s >= 0) || s > 31536000)
        return std::nullopt;
    // Rounded, not cut, so a binary fraction just short of a whole microsecond does not lose one:
    // "0.25" gives 250,000.
    return uint64_t(std::llround(s * 1e6));
}

// On failure the steps before the bad one are already in into.
bool parse_key_script(std::string_view text, KeySteps& into, std::string& error) {
    size_t i = 0;
    while (i < text.size()) {
        if (is_space(text[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        // Only these two forms may contain spaces; any other step ends at the first one.
        bool quoted = text[i] == '"' || text.substr(i).starts_with("wait-for=\"");
        if (quoted) {
            size_t open = text.find('"', i);
            // The next quote closes the text: there is no escape for a quote inside it.
            size_t close = text.find('"', open + 1);
            if (close == std::string_view::npos) {
                error = "unclosed quote in " + std::string(text.substr(start));
                return false;
            }
            i = close + 1;
            if (i < text.size() && !is_space(text[i])) {
                error = "no space after the quote in " + std::string(text.substr(start, i - start + 1));
                return false;
            }
        } else {
            while (i < text.size() && !is_space(text[i])) ++i;
        }
        std::string_view step = text.substr(start, i - start);
        if (step.starts_with('"')) {
            if (!type_text(step.substr(1, step.size() - 2), into)) {
                error = "cannot type " + std::string(step);
                return false;
            }
        } else if (step.starts_with(wait_for_key)) {
            std::string_view what;
            // Strips the prefix and both quotes: wait-for="Hz" has 13 characters, so 2 are taken
            // from position 10. An unquoted text leaves what empty and is refused like "".
            if (quoted) what = step.substr(wait_for_key.size() + 1, step.size() - wait_for_key.size() - 2);
            if (what.empty()) {
                error = "bad wait-for: " + std::string(step) + " (wait-for=\"TEXT\")";
                return false;
            }
            into.push_back({.kind = ScriptStep::Kind::WaitFor, .text = std::string(what)});
        } else if (step.starts_with(wait_key) || step.starts_with(timeout_key)) {
            bool wait = step.starts_with(wait_key);
            auto us = parse_seconds(step.substr(wait ? wait_key.size() : timeout_key.size()));
            if (!us) {
                error = std::string("bad ") + (wait ? "wait: " : "timeout: ") + std::string(step) +
                        (wait ? " (wait=SECONDS)" : " (timeout=SECONDS)");
                return false;
            }
            into.push_back({.kind = wait ? ScriptStep::Kind::Wait : ScriptStep::Kind::Timeout, .us = *us});
        } else if (std::string_view("0123456789+-.").find(step[0]) != std::string_view::npos) {
            // Numbers need no quotes: -1.5 types four keys.
            if (!type_text(step, into)) {
                error = "cannot type " + std::string(step);
                return false;
            }
        } else {
            const KeyName* found = nullptr;
            for (const KeyName& k : key_names) {
                if (same_name(k.name, step)) found = &k;
            }
            if (!found) {
                error = "unknown key: " + std::string(step);
                return false;
            }
            add_key(into, found->word);
        }
    }
    return true;
}

// Steps that need no time are passed within one call; the loop leaves at the first key, unfinished
// wait or timeout. The answered and timed_out pointers refer into steps_, so they hold only while
// it is unchanged.
KeyScript::Turn KeyScript::ask(uint64_t now_us, const std::function<bool(const std::string&)>& shows) {
    while (next_ < steps_.size()) {
        const ScriptStep& step = steps_[next_];
        switch (step.kind) {
        case ScriptStep::Kind::Keys:
            if (key_ < step.keys.size()) {
                uint16_t word = uint16_t(step.keys[key_++]);
                // Moves on with the last key, so that the next call starts at the following step.
                if (key_ == step.keys.size()) {
                    key_ = 0;
                    ++next_;
                }
                return {.key = word};
            }
            key_ = 0;
            ++next_;
            continue;
        case ScriptStep::Kind::Timeout:
            // Applies to the later WaitFor steps that have no time of their own.
            wait_for_us_ = step.us;
            ++next_;
            continue;
        case ScriptStep::Kind::Answer:
            // An Answer gets a single look: if its text is not on the screen now, it is skipped
            // for good. The parser above makes no such steps.
            ++next_;
            if (shows(step.text)) return {.key = step.word, .answered = &step};
            continue;
        case ScriptStep::Kind::Wait:
        case ScriptStep::Kind::WaitFor:
            // Looked at before the deadline, so text that appears just as time runs out still
            // counts.
            if (step.kind == ScriptStep::Kind::WaitFor && shows(step.text)) {
                until_us_.reset();
                ++next_;
                continue;
            }
            // The clock starts when ask first reaches the step, and the deadline is kept for later
            // calls. A wait=1.5 reached at 2,000,000 ends at 3,500,000.
            if (!until_us_) {
                // A Wait uses its own time even when it is zero, and then passes at once; for a
                // WaitFor zero means the current timeout.
                uint64_t bound = step.kind == ScriptStep::Kind::Wait || step.us ? step.us : wait_for_us_;
                // Held at the maximum, since a wrapped sum would end the wait immediately.
                until_us_ = bound > UINT64_MAX - now_us ? UINT64_MAX : now_us + bound;
            }
            if (now_us < *until_us_) return {.look_again_us = *until_us_};
            until_us_.reset();
            ++next_;
            if (step.kind == ScriptStep::Kind::WaitFor) {
                next_ = steps_.size();  // what follows was meant for a screen that never came
                return {.timed_out = &step, .timed_out_after_us = step.us ? step.us : wait_for_us_};
            }
            continue;
        }
    }
    return {};
}

}  // namespace velkor::plat

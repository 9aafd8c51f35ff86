// A key script: keys typed into the keyboard buffer as a person would type
// them, with pauses on the run's clock and waits for a text on the screen.
// It types one key each time the program asks for one and none is waiting,
// so it never runs ahead of a screen, and the person's keys still come in
// beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velkor::plat {

// Keys that follow one another are one step, two bytes a key, so that a
// script's memory is a small multiple of its text.
struct ScriptStep {
    // Answer: a message that may stand on the screen where the step is
    // reached; when it does, the step types its key and tells its note, and
    // otherwise nothing.
    enum class Kind { Keys, Wait, WaitFor, Timeout, Answer };
    Kind kind = Kind::Keys;
    uint16_t word = 0;         // Answer: the key word
    std::u16string keys = {};  // Keys: the key words, typed one at a time
    // Wait: how long; Timeout: the bound of the wait-fors after it; WaitFor:
    // its own bound (0: the script's).
    uint64_t us = 0;
    std::string text = {};  // WaitFor, Answer: what the screen or its status line must show
    std::string note = {};  // Answer: what is told when it answers
    // WaitFor: what a timeout says was waited for (empty: the text, quoted).
    std::string named = {};
};
using KeySteps = std::vector<ScriptStep>;

// Appends one key to the script, to the keys it ends with if it does.
void add_key(KeySteps& steps, uint16_t word);

// The keys a script names, as the README writes them.
struct KeyName {
    std::string_view name;
    uint16_t word;
};
extern const std::span<const KeyName> key_names;

// How long a wait-for waits unless a timeout=SECONDS step says otherwise.
constexpr uint64_t default_wait_for_us = 10'000'000;

// Steps separated by white space: a key name (any case), text to type (a
// word that starts with a digit, a sign or a point, such as 60 or -0.5, or
// anything in double quotes), wait=SECONDS, wait-for="TEXT",
// timeout=SECONDS. Appends them to into; false with error one line naming
// the bad step.
bool parse_key_script(std::string_view text, KeySteps& into, std::string& error);

// SECONDS as the script writes them: a decimal, 0 or more.
std::optional<uint64_t> parse_seconds(std::string_view text);

class KeyScript {
public:
    explicit KeyScript(KeySteps steps) : steps_(std::move(steps)) {}

    struct Turn {
        std::optional<uint16_t> key = {};       // the key to type now
        uint64_t look_again_us = UINT64_MAX;    // when the script next has something to do
        const ScriptStep* timed_out = nullptr;  // a wait-for that met its bound
        uint64_t timed_out_after_us = 0;        // that bound
        const ScriptStep* answered = nullptr;   // an answer that types key now
    };
    // The program asks for a key at now, with no key waiting; shows tells
    // whether the screen shows a text.
    Turn ask(uint64_t now_us, const std::function<bool(const std::string&)>& shows);
    bool done() const { return next_ >= steps_.size(); }

private:
    KeySteps steps_;
    size_t next_ = 0;
    size_t key_ = 0;  // the next key of a Keys step
    std::optional<uint64_t> until_us_;  // the end of the wait under way
    uint64_t wait_for_us_ = default_wait_for_us;
};

}  // namespace velkor::plat

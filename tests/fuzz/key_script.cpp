// --keys on any text: a script that parses has only the steps the option
// promises and runs to its end on any screen; one that does not says why in
// one line.
#include <string>

#include "fuzz/target.h"
#include "keyboard/keyscript.h"

using namespace velkor::plat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KeySteps steps;
    std::string error;
    bool ok = parse_key_script(text, steps, error);
    FUZZ_REQUIRE(ok == error.empty());
    FUZZ_REQUIRE(error.find('\n') == std::string::npos || !ok);
    if (!ok) return 0;
    size_t keys = 0;
    for (const ScriptStep& s : steps) {
        if (s.kind == ScriptStep::Kind::WaitFor) FUZZ_REQUIRE(!s.text.empty());
        if (s.kind == ScriptStep::Kind::Wait || s.kind == ScriptStep::Kind::Timeout)
            FUZZ_REQUIRE(s.us <= 31536000ull * 1000000);
        if (s.kind == ScriptStep::Kind::Keys) {
            FUZZ_REQUIRE(!s.keys.empty());
            for (char16_t w : s.keys) FUZZ_REQUIRE(w != 0);
            keys += s.keys.size();
        }
    }
    // Proportional to the text: a key at most for each character, a step for every two.
    FUZZ_REQUIRE(keys <= text.size() && 2 * steps.size() <= text.size() + 1);
    // Asked ever later on a screen that shows nothing, every script ends:
    // each ask types a key, passes a step, or names a time later than now.
    KeyScript script(steps);
    uint64_t now = 0;
    for (size_t asks = 0; !script.done(); ++asks) {
        FUZZ_REQUIRE(asks <= keys + 2 * steps.size() + 1);
        KeyScript::Turn turn = script.ask(now, [](const std::string&) { return false; });
        if (!turn.key && !turn.timed_out && !script.done()) {
            FUZZ_REQUIRE(turn.look_again_us > now);
            now = turn.look_again_us;
        }
    }
    return 0;
}

/*
 * Feeds scripted keys to the program by moving the virtual clock instead of sleeping, and ends the
 * run by throwing when time or script runs out.
 */
#include "headless/headless.h"

#include "keyboard/keywords.h"
#include "pc.h"

namespace velkor::plat {

void HeadlessPresenter::add_text(const char* s, uint64_t at_us) {
    for (; *s; ++s) {
        // A character with no key word is dropped and the rest still typed.
        if (auto w = key::ascii(uint8_t(*s))) add(*w, at_us);
    }
}

void HeadlessPresenter::tick(Pc& pc) {
    if (pc.clock.now() > limit_us_) throw TimeLimit{};
}

void HeadlessPresenter::pump(Pc& pc, const Run&, bool wait) {
    if (pc.clock.now() > limit_us_) throw TimeLimit{};
    // Waiting means: bring at least one more key, moving time on to it.
    if (wait) {
        if (script_.empty()) throw ScriptEnd{};
        pc.clock.advance_to(script_.front().at_us);
    }
    uint64_t now = pc.clock.now();
    // Only the front is looked at, so keys leave in the order added: one due earlier waits behind
    // a later one.
    while (!script_.empty() && script_.front().at_us <= now) {
        pc.keys.push(script_.front().word);
        script_.pop_front();
    }
}

}  // namespace velkor::plat

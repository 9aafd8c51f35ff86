#include "entry/presets.h"

#include <string>

#include "keyboard/keywords.h"

namespace velkor::plat {
namespace {

// The main menu's last line: the presets wait for it, so that a message
// shown before the menu (no configuration file) does not take their keys.
constexpr const char* menu_shown = "F10 - exit";

void press(KeySteps& steps, uint16_t word, int times = 1) {
    for (int i = 0; i < times; ++i) add_key(steps, word);
}

void type(KeySteps& steps, const std::string& text) {
    for (char c : text) press(steps, *key::ascii(uint8_t(c)));
    press(steps, key::Enter);
}

}  // namespace

KeySteps start_keys(const Options& o) {
    KeySteps steps;
    if (o.mode || o.trigger || o.period_us) {
        uint64_t bound = o.display == Display::None ? 0 : UINT64_MAX;
        steps.push_back({.kind = ScriptStep::Kind::WaitFor, .us = bound, .text = menu_shown});
    }
    // From the settings every run starts with: CONTINOUS, +, 4/8.
    if (o.mode) press(steps, key::F2, int(*o.mode));
    if (o.trigger) {
        press(steps, key::F3);
        type(steps, o.trigger->level);
        if (!o.trigger->rising) press(steps, key::F4);
        press(steps, key::F5, (o.trigger->position - 4) & 7);
    }
    if (o.period_us) {
        press(steps, key::F6);
        type(steps, std::to_string(*o.period_us));
    }
    steps.insert(steps.end(), o.keys.begin(), o.keys.end());
    return steps;
}

}  // namespace velkor::plat

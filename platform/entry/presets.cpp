#include "entry/presets.h"

#include <unistd.h>

#include <string>

#include "keyboard/keywords.h"

namespace velkor::plat {
namespace {

// The main menu's last line: the presets wait for it, so that a message
// shown before the menu (no configuration file) does not take their keys.
constexpr const char* menu_shown = "F10 - exit";

// What the program says at start in a folder with no configuration file it
// can read, and the port it then uses.
constexpr const char* no_config_shown = "CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY";
constexpr const char* default_port = "LPT2 (0x278)";

std::string here() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : ".";
}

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
    const bool nobody = o.display == Display::None;
    // Nobody can read that message, nor answer it: the run answers it, says
    // so where it tells everything, and the script's keys go to the menu.
    if (nobody) {
        steps.push_back({.kind = ScriptStep::Kind::Answer,
                         .word = key::Enter,
                         .text = no_config_shown,
                         .note = std::string("no VELKOR.CFG could be read in ") + here() +
                                 ": the run uses the defaults, the unit's port " + default_port + " (\"" +
                                 no_config_shown + "\" answered with Enter; F8 writes the file)"});
    }
    if (o.mode || o.trigger || o.period_us) {
        steps.push_back({.kind = ScriptStep::Kind::WaitFor,
                         .us = nobody ? 0 : UINT64_MAX,
                         .text = menu_shown,
                         .named = "the main menu (where --mode, --trigger and --period are typed)"});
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

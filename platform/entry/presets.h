// The settings given by option (--mode, --trigger, --period) as the keys a
// person would press for them at the main menu, ahead of the key script: so
// they go through the screens' own entry, and F6 sends the word to the unit.
#pragma once

#include "entry/options.h"
#include "keyboard/keyscript.h"

namespace velkor::plat {

// What the run types: the presets, then --keys and --keys-file. The presets
// wait for the main menu; with someone at the keys (a display) as long as it
// takes them to answer a message before it, else for the script's bound.
// With no display, the message of a folder with no configuration file is
// answered first (and noted), so it takes none of the script's keys.
KeySteps start_keys(const Options& o);

}  // namespace velkor::plat

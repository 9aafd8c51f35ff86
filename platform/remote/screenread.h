// What the PC's screen shows, read as a person at it reads it: which of the
// program's screens is up, the settings the menu lists, the prompt under
// the menu, a message that waits for a key.
#pragma once

#include <optional>
#include <string>

#include "remote/scpiview.h"

namespace velkor::plat {

class TextScreen;

struct ScreenSeen {
    enum class Kind { Menu, LevelPrompt, PeriodPrompt, PortPrompt, Dvm, Scope, Info, Message, Other };
    Kind kind = Kind::Other;
    std::string message;                     // Message: its line
    std::optional<scpi::MenuSettings> menu;  // the settings while the menu's lines stand
};

// screen: the program's screen as it named it (platform.h SCREEN_*, 0 none).
ScreenSeen read_screen(const TextScreen& text, int screen);

}  // namespace velkor::plat

#include "remote/screenread.h"

#include <cstdlib>
#include <string_view>

#include "console/textscreen.h"
#include "platform.h"

namespace velkor::plat {
namespace {

std::string trimmed(std::string s) {
    for (char& c : s) {
        if (c == '\0') c = ' ';
    }
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The value after a menu line's label, on whichever row it stands.
std::optional<std::string> after(const TextScreen& text, std::string_view label) {
    for (int r = 0; r < TextScreen::rows; ++r) {
        std::string row = trimmed(text.row(r));
        if (row.starts_with(label)) return row.substr(label.size());
    }
    return std::nullopt;
}

std::optional<scpi::MenuSettings> menu_settings(const TextScreen& text) {
    auto mode = after(text, "F2  - SCOPE mode : ");
    auto level = after(text, "F3  - TRIGGER level : ");
    auto slope = after(text, "F4  - TRIGGER slope : ");
    auto position = after(text, "F5  - TRIGGER position : ");
    auto period = after(text, "F6  - ACQUISITION period : ");
    if (!mode || !level || !slope || !position || !period) return std::nullopt;
    scpi::MenuSettings s;
    s.mode = *mode == "CONTINOUS" ? 0 : *mode == "SINGLE" ? 1 : 2;
    s.level = std::strtod(level->c_str(), nullptr);  // "%5.2f": the C locale's point, as the menu prints it
    s.rising = *slope == "+";
    s.position = std::atoi(position->c_str());
    s.period_us = std::atoi(period->c_str());
    return s;
}

bool waits_for_key(const std::string& row) {
    return row.find("press any key") != std::string::npos || row.find("PRESS ANY KEY") != std::string::npos;
}

}  // namespace

ScreenSeen read_screen(const TextScreen& text, int screen) {
    ScreenSeen seen;
    switch (screen) {
    case SCREEN_DVM: seen.kind = ScreenSeen::Kind::Dvm; return seen;
    case SCREEN_SCOPE: seen.kind = ScreenSeen::Kind::Scope; return seen;
    case SCREEN_INFO: seen.kind = ScreenSeen::Kind::Info; return seen;
    default: break;
    }
    for (int r = 0; r < TextScreen::rows; ++r) {
        std::string row = trimmed(text.row(r));
        if (waits_for_key(row)) {
            seen.kind = ScreenSeen::Kind::Message;
            seen.message = row;
            return seen;
        }
    }
    if (screen != SCREEN_MENU) return seen;
    seen.menu = menu_settings(text);
    if (!seen.menu) return seen;
    std::string prompt = trimmed(text.row(text.cursor_row()));
    if (prompt.starts_with("Enter trigger level in volts :")) seen.kind = ScreenSeen::Kind::LevelPrompt;
    else if (prompt.starts_with("enter acqusition period in uS")) seen.kind = ScreenSeen::Kind::PeriodPrompt;
    else if (prompt.starts_with("Select port LPT1 or LPT2")) seen.kind = ScreenSeen::Kind::PortPrompt;
    else seen.kind = ScreenSeen::Kind::Menu;
    return seen;
}

}  // namespace velkor::plat

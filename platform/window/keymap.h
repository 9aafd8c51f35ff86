// The window's keys as PC key words. Keys that type text come as SDL text
// input (the user's own layout) and map character by character; the rest
// (function, editing and cursor keys, Ctrl and Alt combinations) map from the
// key press itself.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velkor::plat {

// The key the window keeps for itself: it toggles full screen.
constexpr SDL_Keycode fullscreen_key = SDLK_F11;

struct KeyPress {
    std::optional<uint16_t> word;  // none: no PC key (or a text key, which comes as text)
    bool swallows_text = false;    // the text input that follows belongs to this press
};

KeyPress map_key(SDL_Keycode sym, uint16_t mod);

// One key word per typed ASCII character; characters the PC keyboard cannot
// type are dropped.
void map_text(std::string_view utf8, std::vector<uint16_t>& out);

}  // namespace velkor::plat

/*
 * Turns SDL input into PC key words by two routes that must not both answer for one keystroke.
 * map_key() takes a key press and tries function keys, then named keys, then Alt and Ctrl
 * combinations; a press it returns empty is left to any text input that follows, which map_text()
 * turns into words. Where a combination could also produce text, swallows_text tells the window to
 * drop that text.
 */
#include "window/keymap.h"

#include "keyboard/keywords.h"

namespace velkor::plat {
namespace {

// One modifier wins when several are held: Alt before Ctrl before Shift, so Ctrl+Shift+F3 counts
// as Ctrl.
key::Mod fkey_mod(uint16_t mod) {
    if (mod & KMOD_ALT) return key::Mod::Alt;
    if (mod & KMOD_CTRL) return key::Mod::Ctrl;
    if (mod & KMOD_SHIFT) return key::Mod::Shift;
    return key::Mod::None;
}

std::optional<uint16_t> named(SDL_Keycode sym, uint16_t mod) {
    const bool numlock = mod & KMOD_NUM;
    switch (sym) {
    case SDLK_ESCAPE: return key::Esc;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return key::Enter;
    case SDLK_BACKSPACE: return key::Backspace;
    case SDLK_TAB: return (mod & KMOD_SHIFT) ? key::word(0x0F, 0) : key::Tab;
    case SDLK_UP: return key::Up;
    case SDLK_DOWN: return key::Down;
    case SDLK_LEFT: return key::Left;
    case SDLK_RIGHT: return key::Right;
    case SDLK_HOME: return key::Home;
    case SDLK_END: return key::End;
    case SDLK_PAGEUP: return key::PgUp;
    case SDLK_PAGEDOWN: return key::PgDn;
    case SDLK_INSERT: return key::Ins;
    case SDLK_DELETE: return key::Del;
    default: break;
    }
    if (numlock) return std::nullopt;  // the keypad types digits, as text
    switch (sym) {
    case SDLK_KP_8: return key::Up;
    case SDLK_KP_2: return key::Down;
    case SDLK_KP_4: return key::Left;
    case SDLK_KP_6: return key::Right;
    case SDLK_KP_7: return key::Home;
    case SDLK_KP_1: return key::End;
    case SDLK_KP_9: return key::PgUp;
    case SDLK_KP_3: return key::PgDn;
    case SDLK_KP_0: return key::Ins;
    case SDLK_KP_PERIOD: return key::Del;
    default: return std::nullopt;
    }
}

bool letter_or_digit(SDL_Keycode sym) {
    return (sym >= SDLK_a && sym <= SDLK_z) || (sym >= SDLK_0 && sym <= SDLK_9);
}

}  // namespace

KeyPress map_key(SDL_Keycode sym, uint16_t mod) {
    if (sym == fullscreen_key) return {};
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return {key::fkey(int(sym - SDLK_F1) + 1, fkey_mod(mod))};
    if (sym == SDLK_F12) return {key::fkey(12, fkey_mod(mod))};
    if (auto w = named(sym, mod)) return {w};
    // Left Alt only: the right one is AltGr on many layouts and types text.
    const bool alt = mod & KMOD_LALT, ctrl = mod & KMOD_CTRL;
    // SDL's codes for letters and digits are their ASCII values, so sym fits a byte. With Ctrl
    // held as well, neither branch matches and the text input stands.
    if (alt && !ctrl && letter_or_digit(sym)) return {key::alt(uint8_t(sym)), true};
    // Control codes count from 1: Ctrl+A gives 1, Ctrl+Z gives 26.
    if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) return {key::ascii(uint8_t(sym - SDLK_a + 1)), true};
    return {};
}

void map_text(std::string_view utf8, std::vector<uint16_t>& out) {
    for (char c : utf8) {
        auto ch = uint8_t(c);
        // Control characters go too: map_key() already supplies Enter, Tab and Backspace.
        if (ch < 0x20 || ch > 0x7E) continue;  // every byte of a longer UTF-8 character is >= 0x80
        if (auto w = key::ascii(ch)) out.push_back(*w);
    }
}

}  // namespace velkor::plat

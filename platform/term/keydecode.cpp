#include "term/keydecode.h"

#include <optional>
#include <vector>

#include "keyboard/keywords.h"

namespace velkor::plat {
namespace {

using key::Mod;

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4). The PC has no
// combined words, so the strongest modifier wins.
Mod modifier(int param) {
    int bits = param - 1;
    if (bits <= 0) return Mod::None;
    if (bits & 4) return Mod::Ctrl;
    if (bits & 2) return Mod::Alt;
    return Mod::Shift;
}

std::optional<uint16_t> cursor(char final, Mod mod) {
    bool ctrl = mod == Mod::Ctrl;
    switch (final) {
    case 'A': return key::Up;
    case 'B': return key::Down;
    case 'C': return ctrl ? uint16_t(0x7400) : key::Right;
    case 'D': return ctrl ? uint16_t(0x7300) : key::Left;
    case 'H': return ctrl ? uint16_t(0x7700) : key::Home;
    case 'F': return ctrl ? uint16_t(0x7500) : key::End;
    case 'P': return key::fkey(1, mod);
    case 'Q': return key::fkey(2, mod);
    case 'R': return key::fkey(3, mod);
    case 'S': return key::fkey(4, mod);
    default: return std::nullopt;
    }
}

// ESC [ n ~ and ESC [ n ; m ~
std::optional<uint16_t> tilde(int code, Mod mod) {
    bool ctrl = mod == Mod::Ctrl;
    switch (code) {
    case 1:
    case 7: return ctrl ? uint16_t(0x7700) : key::Home;
    case 2: return key::Ins;
    case 3: return key::Del;
    case 4:
    case 8: return ctrl ? uint16_t(0x7500) : key::End;
    case 5: return ctrl ? uint16_t(0x8400) : key::PgUp;
    case 6: return ctrl ? uint16_t(0x7600) : key::PgDn;
    case 11: case 12: case 13: case 14: case 15: return key::fkey(code - 10, mod);
    case 17: case 18: case 19: case 20: case 21: return key::fkey(code - 11, mod);
    case 23: case 24: return key::fkey(code - 12, mod);
    // The Linux console sends Shift+F1..F8 as F13..F20.
    case 25: case 26: return key::fkey(code - 24, Mod::Shift);
    case 28: case 29: return key::fkey(code - 25, Mod::Shift);
    case 31: case 32: case 33: case 34: return key::fkey(code - 26, Mod::Shift);
    default: return std::nullopt;
    }
}

}  // namespace

void KeyDecoder::feed(const uint8_t* bytes, size_t n) {
    pending_.append(reinterpret_cast<const char*>(bytes), n);
    while (!pending_.empty() && step(false)) {
    }
}

void KeyDecoder::end_of_burst() {
    while (!pending_.empty() && step(true)) {
    }
}

void KeyDecoder::utf8_skip() {
    // Characters beyond ASCII have no PC key word here; skip the whole
    // sequence so its bytes never turn into keys.
    size_t len = 1;
    auto lead = uint8_t(pending_[0]);
    if ((lead & 0xE0) == 0xC0) len = 2;
    else if ((lead & 0xF0) == 0xE0) len = 3;
    else if ((lead & 0xF8) == 0xF0) len = 4;
    size_t i = 1;
    while (i < len && i < pending_.size() && (uint8_t(pending_[i]) & 0xC0) == 0x80) ++i;
    pending_.erase(0, i);
}

bool KeyDecoder::step(bool final_burst) {
    auto c = uint8_t(pending_[0]);
    if (c == 0x1B) {
        size_t used = escape(final_burst);
        if (used == 0) return false;
        pending_.erase(0, used);
        return true;
    }
    if (c >= 0x80) {
        utf8_skip();
        return true;
    }
    pending_.erase(0, 1);
    if (auto w = key::ascii(c)) keys_.push_back(*w);
    return true;
}

// Decodes the escape sequence at the front; returns the bytes it used, or 0
// when it may still be incomplete.
size_t KeyDecoder::escape(bool final_burst) {
    const std::string& p = pending_;
    if (p.size() == 1) {
        if (!final_burst) return 0;
        keys_.push_back(key::Esc);
        return 1;
    }
    char intro = p[1];
    if (intro == '[' || intro == 'O') {
        // ESC [ [ A..E: the Linux console's F1..F5.
        if (intro == '[' && p.size() >= 3 && p[2] == '[') {
            if (p.size() < 4) {
                if (final_burst) return 3;
                return 0;
            }
            if (p[3] >= 'A' && p[3] <= 'E') keys_.push_back(key::fkey(p[3] - 'A' + 1));
            return 4;
        }
        std::vector<int> params;
        int value = -1;
        size_t i = 2;
        for (; i < p.size(); ++i) {
            char ch = p[i];
            if (ch >= '0' && ch <= '9') {
                value = (value < 0 ? 0 : value) * 10 + (ch - '0');
                if (value > 9999) value = 9999;
            } else if (ch == ';') {
                params.push_back(value < 0 ? 1 : value);
                value = -1;
            } else if (uint8_t(ch) >= 0x40 && uint8_t(ch) <= 0x7E) {
                break;
            } else if (uint8_t(ch) < 0x20 || uint8_t(ch) == 0x7F) {
                // A control byte cannot be in a sequence: this was a lone Esc.
                keys_.push_back(key::Esc);
                return 1;
            }
        }
        if (i >= p.size()) {
            if (!final_burst) return 0;
            keys_.push_back(key::Esc);  // a cut-off sequence: take the Esc alone
            return 1;
        }
        if (value >= 0) params.push_back(value);
        char final = p[i];
        Mod mod = Mod::None;
        if (final == '~') {
            if (params.size() >= 2) mod = modifier(params[1]);
            if (!params.empty())
                if (auto w = tilde(params[0], mod)) keys_.push_back(*w);
        } else {
            // ESC [ 1 ; m X, and ESC O m X as some terminals send it.
            if (params.size() >= 2) mod = modifier(params[1]);
            else if (intro == 'O' && params.size() == 1) mod = modifier(params[0]);
            if (intro == 'O' && final == 'M') {
                keys_.push_back(key::Enter);
            } else if (intro == 'O' && final >= 'p' && final <= 'y') {
                keys_.push_back(*key::ascii(uint8_t('0' + final - 'p')));
            } else if (auto w = cursor(final, mod)) {
                keys_.push_back(*w);
            }
        }
        return i + 1;
    }
    if (intro == 0x1B) {
        keys_.push_back(key::Esc);
        return 1;
    }
    // Alt + a key: ESC then the key's character.
    if (auto w = key::alt(uint8_t(intro))) {
        keys_.push_back(*w);
        return 2;
    }
    keys_.push_back(key::Esc);
    return 1;
}

}  // namespace velkor::plat

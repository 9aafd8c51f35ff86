/*
 * Builds key words from characters and function key numbers. ascii() and alt() share scan_of(),
 * which finds a key by its place in a row of the layout; fkey() counts up from a base code for
 * each modifier.
 */
#include "keyboard/keywords.h"

#include <cstring>

namespace velkor::plat::key {
namespace {

// Scan codes of the US layout, by the unshifted and the shifted character.
struct Row {
    uint8_t scan;
    const char* plain;
    const char* shifted;
};
// Scan codes run on by one along a row, and both strings must keep the same order: S is at place 1
// of the row at 0x1E, so 0x1F.
constexpr Row rows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

std::optional<uint8_t> scan_of(uint8_t ch) {
    if (ch == ' ') return 0x39;
    for (const Row& r : rows) {
        for (const char* set : {r.plain, r.shifted}) {
            const char* p = std::strchr(set, ch);
            // strchr also finds the closing zero of a string, so character 0 has to be ruled out.
            if (ch != 0 && p) return uint8_t(r.scan + (p - set));
        }
    }
    return std::nullopt;
}

}  // namespace

uint16_t fkey(int n, Mod mod) {
    if (n >= 11) {
        // F11 and F12 do not follow on from F10 and need bases of their own: Shift+F12 is 0x87 + 1
        // = 0x88. Both tables are in the order of Mod.
        static constexpr uint8_t base11[] = {0x85, 0x87, 0x89, 0x8B};
        return word(uint8_t(base11[int(mod)] + (n - 11)), 0);
    }
    static constexpr uint8_t base[] = {0x3B, 0x54, 0x5E, 0x68};
    return word(uint8_t(base[int(mod)] + (n - 1)), 0);
}

std::optional<uint16_t> ascii(uint8_t ch) {
    // Must come before the Ctrl range, which also covers 8, 9, 10 and 13.
    switch (ch) {
    case 27: return Esc;
    case '\r':
    case '\n': return Enter;
    case '\t': return Tab;
    case 8:
    case 127: return Backspace;
    default: break;
    }
    if (ch >= 1 && ch <= 26) {  // Ctrl + letter
        // Every letter is in rows, so there is always a value: 3 looks up c and gives 0x2E03.
        auto s = scan_of(uint8_t('a' + ch - 1));
        return word(*s, ch);
    }
    if (auto s = scan_of(ch)) return word(*s, ch);
    return std::nullopt;
}

std::optional<uint16_t> alt(uint8_t ch) {
    if (ch >= 'A' && ch <= 'Z') ch = uint8_t(ch - 'A' + 'a');
    if (ch >= '1' && ch <= '9') return word(uint8_t(0x78 + ch - '1'), 0);
    if (ch == '0') return word(0x81, 0);
    if (ch >= 'a' && ch <= 'z') return word(*scan_of(ch), 0);
    return std::nullopt;
}

}  // namespace velkor::plat::key

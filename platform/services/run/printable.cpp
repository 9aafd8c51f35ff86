/*
 * Rewrites text so that control characters show as escapes. printable copies ASCII from space to
 * tilde as it is, asks utf8_length about bytes from 0x80 up and copies what that accepts as one
 * piece; the rest goes through escaped, one byte at a time.
 */
#include "services/run/printable.h"

#include <cstdint>

namespace velkor::plat {
namespace {

void escaped(std::string& out, uint8_t byte) {
    static constexpr char hex[] = "0123456789abcdef";
    switch (byte) {
    case '\n': out += "\\n"; return;
    case '\t': out += "\\t"; return;
    case '\r': out += "\\r"; return;
    default:
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
}

// The length of the well-formed UTF-8 character at s (2 to 4), or 0.
size_t utf8_length(std::string_view s) {
    uint8_t b = uint8_t(s[0]);
    size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (n == 0 || s.size() < n) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((uint8_t(s[k]) & 0xC0) != 0x80) return 0;
    uint8_t b1 = uint8_t(s[1]);
    if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) ||
        (b == 0xF4 && b1 >= 0x90))
        return 0;  // overlong, a surrogate, past U+10FFFF
    // C2 9B is refused here and comes out as \xc2\x9b, since the 9B left over cannot begin a
    // character either.
    if (b == 0xC2 && b1 < 0xA0) return 0;  // U+0080 to U+009F: the C1 controls
    return n;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint8_t b = uint8_t(text[i]);
        if (b >= 0x20 && b < 0x7F) {
            out += char(b);
            ++i;
        } else if (size_t n = b >= 0x80 ? utf8_length(text.substr(i)) : 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            // Stepping one byte, not the length the lead byte promised, keeps what follows a
            // broken character: C3 41 gives \xc3 and then A.
            escaped(out, b);
            ++i;
        }
    }
    return out;
}

}  // namespace velkor::plat

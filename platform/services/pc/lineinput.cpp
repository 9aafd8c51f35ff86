/*
 * Turns keystrokes into an edited line, and such text into a float or a 16-bit integer. read_line
 * blocks on the keyboard and echoes through pc.text while it collects; the two parsers work on
 * plain text and need no Pc. Both skip leading white space, ignore whatever follows the number,
 * and leave the output untouched when they return false.
 */
#include "services/pc/lineinput.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "keyboard/keywords.h"
#include "pc.h"
#include "platform.h"

namespace velkor::plat {
namespace {

size_t skip_space(std::string_view s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

bool digit(std::string_view s, size_t i) {
    return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

}  // namespace

std::string read_line(Pc& pc) {
    std::string line;
    for (;;) {
        uint16_t w = uint16_t(bioskey(0));
        uint8_t ch = w & 0xff;
        if (w == key::Enter || ch == '\r') {
            pc.text.put('\n');
            return line;
        }
        if (ch == 8) {
            // With an empty line Backspace does nothing, so it cannot rub out a prompt standing
            // before the input.
            if (!line.empty()) {
                line.pop_back();
                pc.text.back();
                pc.text.put(' ');
                pc.text.back();
            }
            continue;
        }
        if (ch < 0x20 || ch > 0x7e || line.size() >= max_line) continue;
        line.push_back(char(ch));
        pc.text.put(char(ch));
    }
}

bool parse_float(std::string_view s, float& out) {
    size_t i = skip_space(s, 0);
    size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool any = false;
    while (digit(s, i)) ++i, any = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (digit(s, i)) ++i, any = true;
    }
    if (!any) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t e = i + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        // An exponent counts only with a digit in it: for "2e+" i stays before the e, and strtof
        // is handed "2".
        if (digit(s, e)) {
            while (digit(s, e)) ++e;
            i = e;
        }
    }
    std::string number(s.substr(start, i - start));
    errno = 0;
    out = std::strtof(number.c_str(), nullptr);
    return true;
}

bool parse_int16(std::string_view s, int16_t& out) {
    size_t i = skip_space(s, 0);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (!digit(s, i)) return false;
    long long v = 0;
    // "40000" ends as 32767 and "-40000" as -32768; the clamp inside the loop keeps v * 10 from
    // overflowing however many digits follow.
    for (; digit(s, i); ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > 100000) v = 100000;  // far enough beyond 16 bits to saturate
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int16_t>::max()) v = std::numeric_limits<int16_t>::max();
    if (v < std::numeric_limits<int16_t>::min()) v = std::numeric_limits<int16_t>::min();
    out = int16_t(v);
    return true;
}

}  // namespace velkor::plat

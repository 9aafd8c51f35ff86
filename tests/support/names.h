// Names for the cases of a parameterised suite, so CTest lists Suite/Test/what
// rather than Suite/Test/3. gtest takes only letters, digits and '_' there.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace velkor::test {

// Letters and digits kept; a sign or point that belongs to a number spelled
// (-3.5 -> minus3p5, +12 -> plus12, a lone "-" -> minus); any other run of
// characters one '_', none in front. Empty text is "empty".
inline std::string case_name(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        bool numeric = std::isdigit(static_cast<unsigned char>(next)) || next == '.';
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
        else if (c == '-' && (numeric || text.size() == 1)) out += "minus";
        else if (c == '+' && (numeric || text.size() == 1)) out += "plus";
        else if (c == '.' && std::isdigit(static_cast<unsigned char>(next))) out += 'p';
        else if (!out.empty() && out.back() != '_') out += '_';
    }
    return out.empty() ? "empty" : out;
}

// 2.4 -> 2p4, -6 -> minus6, 0.0093 -> 0p0093.
inline std::string number_name(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%g", v);
    return case_name(s);
}

// Lower-case hex, at least digits wide: 0x7f -> 7f, 0x0a -> 0a.
inline std::string hex_digits(unsigned v, int digits = 2) {
    char s[16];
    std::snprintf(s, sizeof s, "%0*x", digits, v);
    return s;
}

// SIGINT -> sigint.
inline std::string signal_name(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    std::string out = "sig";
    for (const char* c = abbrev ? abbrev : "unknown"; *c; ++c) out += char(std::tolower(static_cast<unsigned char>(*c)));
    return abbrev ? out : out + std::to_string(sig);
}

}  // namespace velkor::test

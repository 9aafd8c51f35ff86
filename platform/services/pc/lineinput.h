// Line input for scanf: one edited, echoed line from the keyboard, and the
// two conversions the program uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkor::plat {

struct Pc;

// Longest line the console takes; further characters are not echoed.
constexpr size_t max_line = 127;

// Reads keys until Enter, echoing printable ASCII into the text screen with
// Backspace editing; returns the line without its end.
std::string read_line(Pc& pc);

// "%f": a decimal number (sign, digits, point, exponent) at the start of the
// text after white space. No words such as nan or inf, as the PC's scanf knew
// none; an exponent too large gives infinity. False when nothing converts.
bool parse_float(std::string_view text, float& out);
// "%d": an optional sign and digits; a value beyond 16 bits saturates to the
// nearest bound, so it stays out of every range the program accepts.
bool parse_int16(std::string_view text, int16_t& out);

}  // namespace velkor::plat

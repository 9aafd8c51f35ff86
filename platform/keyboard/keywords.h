// PC key words: scan code x 256 + character code, as the BIOS gives them.
#pragma once

#include <cstdint>
#include <optional>

namespace velkor::plat::key {

constexpr uint16_t word(uint8_t scan, uint8_t ch) { return uint16_t(scan << 8 | ch); }

constexpr uint16_t F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00;
constexpr uint16_t F6 = 0x4000, F7 = 0x4100, F8 = 0x4200, F9 = 0x4300, F10 = 0x4400;
constexpr uint16_t F11 = 0x8500, F12 = 0x8600;
constexpr uint16_t Esc = 0x011B, Enter = 0x1C0D, Backspace = 0x0E08, Tab = 0x0F09;
constexpr uint16_t Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00;
constexpr uint16_t Home = 0x4700, End = 0x4F00, PgUp = 0x4900, PgDn = 0x5100;
constexpr uint16_t Ins = 0x5200, Del = 0x5300;

enum class Mod { None, Shift, Ctrl, Alt };

// Function key n (1..12) with a modifier held.
uint16_t fkey(int n, Mod mod = Mod::None);
// The word of a typed ASCII character (US layout scan codes), or none.
std::optional<uint16_t> ascii(uint8_t ch);
// Alt + a letter or digit: scan code with character 0.
std::optional<uint16_t> alt(uint8_t ch);

}  // namespace velkor::plat::key

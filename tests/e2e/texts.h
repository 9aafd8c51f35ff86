#pragma once

namespace velkor::test {

// What shows once the program is up: its title on the first screen, the
// menu's first item.
inline constexpr const char* title = "MORLESK VELKOR Rev 1.0";
inline constexpr const char* menu = "F1  - DVM mode";

}  // namespace velkor::test

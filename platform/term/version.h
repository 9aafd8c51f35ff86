// The terminal library's version, for --version.
#pragma once

#include <string>

namespace velkor::plat {

std::string ncurses_version();

}  // namespace velkor::plat

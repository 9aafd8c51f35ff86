// Text that came from a file, a path or the unit, made safe to show: a
// terminal takes control characters as commands (clear the screen, set the
// title) and a line end would cut a status line, so they are written out.
#pragma once

#include <string>
#include <string_view>

namespace velkor::plat {

// Control characters (C0, DEL, and C1 in UTF-8) as "\n", "\t", "\r" or
// "\x1b"; bytes that are not UTF-8 as "\xff"; a backslash as it is. Text
// with none of these comes back unchanged.
std::string printable(std::string_view text);

}  // namespace velkor::plat

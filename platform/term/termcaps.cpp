// term.h defines a macro for every capability name (lines, newline, ...), so
// it stays in this file of its own.
#include "term/termcaps.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace velkor::plat {

bool can_address_cursor() {
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) return true;
    const char* cup = tigetstr("cup");
    bool can = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    return can;
}

}  // namespace velkor::plat

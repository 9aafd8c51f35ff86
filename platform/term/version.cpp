/*
 * Reports the ncurses version compiled against beside the one running, as one tab-separated line.
 */
#include "term/version.h"

#include <curses.h>

#include <string_view>

namespace velkor::plat {

std::string ncurses_version() {
    // curses_version() says "ncurses 6.4.20221231".
    std::string_view running = curses_version();
    // Text without this prefix is kept whole.
    if (running.starts_with("ncurses ")) running.remove_prefix(8);
    return "ncurses\t" NCURSES_VERSION "." + std::to_string(NCURSES_VERSION_PATCH) + "\t" + std::string(running) + "\n";
}

}  // namespace velkor::plat

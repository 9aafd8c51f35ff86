// The least a terminal program like velkor can cost: C++, ncurses, libpng
// and libieee1284 linked as velkor links them, a menu of the same size drawn
// once, one key read, the terminal given back. velkor's start-up and memory
// are measured against it, side by side.
#include <curses.h>
#include <ieee1284.h>
#include <png.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

int main() {
    // Both libraries stay loaded, as they are in velkor, without being used.
    auto* volatile png = &png_access_version_number;
    auto* volatile port = &ieee1284_find_ports;
    (void)png;
    (void)port;
    std::setlocale(LC_ALL, "");
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (!screen) {
        std::fputs("bare-ncurses: cannot set up the terminal\n", stderr);
        return 2;
    }
    set_term(screen);
    cbreak();
    noecho();
    nonl();
    const std::vector<std::string> menu = {
        "",
        "                        MORLESK VELKOR Rev 1.0",
        "",
        "                        Digital storage scope and voltmeter",
        "                        (C) MORLESK Instruments",
        "",
        "                        F1  - DVM mode",
        "                        F2  - SCOPE mode : CONTINOUS",
        "                        F3  - TRIGGER level :  0.00",
        "                        F4  - TRIGGER slope : +",
        "                        F5  - TRIGGER position : 4/8",
        "                        F6  - ACQUISITION period : 100 uS  Frequency 10.00 KHz",
        "                        F7  - ACQUIRE",
        "                        F8  - CONFIGURE",
        "                        F9  - INFO",
        "                        F10 - exit",
    };
    int row = 0;
    for (const std::string& line : menu) mvaddstr(row++, 0, line.c_str());
    refresh();
    getch();
    endwin();
    delscreen(screen);
    return 0;
}

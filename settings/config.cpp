// VELKOR.CFG: one line, the data-port address in hexadecimal, in the current
// directory. Read once at start-up; written on F8.
#include <cstdio>

#include "platform.h"
#include "settings.h"

namespace velkor {
namespace {

const char cfgname[] = "VELKOR.CFG";
char cfgline[16];

}  // namespace

void rdconfig() {
    std::FILE* f = fopen(cfgname, "r");  // the platform's: a regular file only, never blocking
    char line[128];
    int16_t got = 0;
    if (f) {
        got = std::fgets(line, sizeof line, f) != nullptr;
        // A read error counts as a file that cannot be opened.
        if (!got && std::ferror(f)) {
            std::fclose(f);
            f = nullptr;
        }
    }
    if (!f) {
        clrscr();
        printf("CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY\n");
        dataport = 0x278;
        statusport = 0x279;
        getch();
        return;
    }
    // A number wider than 16 bits names no port: the pair stays as it is.
    unsigned long value;
    if (got && std::sscanf(line, "%lx", &value) == 1 && value <= 0xFFFF) dataport = int16_t(value);
    statusport = int16_t(dataport + 1);
    std::fclose(f);
}

void configure() {
    printf("Select port LPT1 or LPT2 (1/2) :");
    int16_t c;
    do c = getch();
    while (c != 49 && c != 50);
    dataport = c == 49 ? 0x378 : 0x278;
    statusport = int16_t(dataport + 1);
    portchosen(uint16_t(dataport));

    std::snprintf(cfgline, sizeof cfgline, "%x\n", unsigned(uint16_t(dataport)));
    int16_t written = replacefile(cfgname, cfgline);
    if (written == REPLACE_NOOPEN) {
        clrscr();
        printf("CAN NOT OPEN CONFIG FILE - PRESS ANY KEY\n");
        getch();
        return;
    }
    if (written == REPLACE_NOWRITE) {
        clrscr();
        printf("CAN NOT WRITE CONFIG FILE - PRESS ANY KEY\n");
        getch();
        return;
    }
    printf("complete - press any key\n");
    getch();
}

}  // namespace velkor

// VELKOR.CFG: one line, the data-port address in hexadecimal, in the current
// directory. Read once at start-up; written on F8.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform.h"
#include "settings.h"

namespace velkor {
namespace {

const char cfgname[] = "VELKOR.CFG";
char tmpname[64];

// The new file is written beside the old one under a name of its own and
// renamed over it, so a failure or a crash never leaves VELKOR.CFG empty or
// half written, and a symbolic link of that name is replaced, not followed.
std::FILE* opentemp() {
    for (int16_t n = 0; n < 100; ++n) {
        std::snprintf(tmpname, sizeof tmpname, "%s.%ld.%d", cfgname, long(getpid()), n);
        std::FILE* f = std::fopen(tmpname, "wx");
        if (f || errno != EEXIST) return f;
    }
    return nullptr;
}

// A write-protected file keeps its content, as opening it for writing would
// have refused; root passes access(), so its mode bits are asked too. A
// directory of that name cannot be opened for writing either.
int16_t writeprotected() {
    struct stat st;
    if (lstat(cfgname, &st) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return 1;
    if (!S_ISREG(st.st_mode)) return 0;
    return access(cfgname, W_OK) != 0 || (st.st_mode & 0222) == 0;
}

// Writes, flushes to the disk, closes and renames; every step is checked.
int16_t writetemp(std::FILE* f) {
    int16_t ok = std::fprintf(f, "%x\n", unsigned(uint16_t(dataport))) > 0;
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = ok && std::rename(tmpname, cfgname) == 0;
    if (!ok) std::remove(tmpname);
    return ok;
}

}  // namespace

void rdconfig() {
    std::FILE* f = std::fopen(cfgname, "r");
    char line[128];
    int16_t got = 0;
    if (f) {
        got = std::fgets(line, sizeof line, f) != nullptr;
        // A name that opens but cannot be read (a directory) is not readable.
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

    std::FILE* f = writeprotected() ? nullptr : opentemp();
    if (!f) {
        clrscr();
        printf("CAN NOT OPEN CONFIG FILE - PRESS ANY KEY\n");
        getch();
        return;
    }
    if (!writetemp(f)) {
        clrscr();
        printf("CAN NOT WRITE CONFIG FILE - PRESS ANY KEY\n");
        getch();
        return;
    }
    printf("complete - press any key\n");
    getch();
}

}  // namespace velkor

// Replacing a small file whole: the new content is written beside the old
// file under a name of its own, flushed to the disk and renamed over it, so
// a failure or a crash never leaves it empty or half written, and a symbolic
// link of that name is replaced, not followed.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"

namespace velkor {
namespace {

struct Temp {
    std::string name;
    std::FILE* file = nullptr;
};

Temp opentemp(const char* name) {
    Temp t;
    for (int n = 0; n < 100; ++n) {
        t.name = std::string(name) + "." + std::to_string(long(getpid())) + "." + std::to_string(n);
        t.file = std::fopen(t.name.c_str(), "wx");
        if (t.file || errno != EEXIST) break;
    }
    return t;
}

// A write-protected file keeps its content, as opening it for writing would
// have refused; root passes access(), so its mode bits are asked too. A
// directory of that name cannot be opened for writing either.
bool writeprotected(const char* name) {
    struct stat st;
    if (lstat(name, &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) return true;
    if (!S_ISREG(st.st_mode)) return false;
    return access(name, W_OK) != 0 || (st.st_mode & 0222) == 0;
}

// Writes, flushes to the disk, closes and renames; every step is checked.
bool writetemp(Temp& t, const char* name, const char* text) {
    size_t len = std::strlen(text);
    bool ok = std::fwrite(text, 1, len, t.file) == len;
    ok = std::fflush(t.file) == 0 && ok;
    ok = fsync(fileno(t.file)) == 0 && ok;
    ok = std::fclose(t.file) == 0 && ok;
    ok = ok && std::rename(t.name.c_str(), name) == 0;
    if (!ok) std::remove(t.name.c_str());
    return ok;
}

}  // namespace

int16_t replacefile(const char* name, const char* text) {
    if (writeprotected(name)) return REPLACE_NOOPEN;
    Temp t = opentemp(name);
    if (!t.file) return REPLACE_NOOPEN;
    return writetemp(t, name, text) ? 0 : REPLACE_NOWRITE;
}

}  // namespace velkor

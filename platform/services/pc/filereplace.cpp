// Replacing a small file whole: the new content is written beside the old
// file under a hidden name of its own, flushed to the disk and renamed over it, so
// a failure or a crash never leaves it empty or half written, and a symbolic
// link of that name is replaced, not followed. The new file keeps the old
// one's mode, owner and group as far as we may set them. Where the directory
// takes no new file but the file itself may be written, it is written in
// place, as opening it for writing would have.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform.h"
#include "services/pc/replacetemp.h"

namespace velkor {
namespace {

struct Temp {
    std::string name;
    std::FILE* file = nullptr;
};

// Under its one hidden name (services/pc/replacetemp.h), so that what a kill
// leaves is found and removed by the next run.
Temp opentemp(const char* name) {
    Temp t;
    t.name = plat::replace_temp_name(name);
    int fd = plat::create_replace_temp(t.name);
    if (fd < 0) return t;
    t.file = fdopen(fd, "w");
    if (!t.file) {
        int err = errno;
        close(fd);
        unlink(t.name.c_str());
        errno = err;
    }
    return t;
}

// What stands under the name now, if anything.
std::optional<struct stat> existing(const char* name) {
    struct stat st;
    if (lstat(name, &st) != 0) return std::nullopt;
    return st;
}

// Where opening the name for writing would have been refused, or would
// have written through to something that is not a file (a FIFO, a device,
// a directory, also behind a link), nothing is written. Root passes
// access(), so a regular file's mode bits are asked too.
bool refused(const char* name, const struct stat& st) {
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        return stat(name, &target) == 0 && !S_ISREG(target.st_mode);  // a dangling link is replaced
    }
    if (!S_ISREG(st.st_mode)) return true;
    return access(name, W_OK) != 0 || (st.st_mode & 0222) == 0;
}

// Writes and flushes to the disk; every step is checked. The file stays
// open, and so locked, until it has its name.
bool writeout(std::FILE* f, const char* text) {
    size_t len = std::strlen(text);
    bool ok = std::fwrite(text, 1, len, f) == len;
    ok = std::fflush(f) == 0 && ok;
    return fsync(fileno(f)) == 0 && ok;
}

void keepattributes(std::FILE* f, const struct stat& old) {
    int fd = fileno(f);
    // Owner and group first, since a change of owner clears the set-id bits.
    // Where neither is ours to give, the file is the runner's, as a new one.
    bool owned = fchown(fd, old.st_uid, old.st_gid) == 0 || fchown(fd, uid_t(-1), old.st_gid) == 0;
    (void)owned;
    fchmod(fd, old.st_mode & 07777);
}

// The old file itself, written over and then cut to the new length: it is
// not emptied first, so a write that fails does not leave it empty.
int16_t writeinplace(const char* name, const char* text) {
    int fd = open(name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return REPLACE_NOOPEN;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return REPLACE_NOOPEN;
    }
    std::FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return REPLACE_NOOPEN;
    }
    size_t len = std::strlen(text);
    bool ok = std::fwrite(text, 1, len, f) == len;
    ok = std::fflush(f) == 0 && ok;
    ok = ok && ftruncate(fd, off_t(len)) == 0;
    ok = fsync(fd) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : REPLACE_NOWRITE;
}

}  // namespace

int16_t replacefile(const char* name, const char* text) {
    std::optional<struct stat> old = existing(name);
    if (old && refused(name, *old)) return REPLACE_NOOPEN;
    Temp t = opentemp(name);
    if (!t.file) {
        // The directory refuses a new name; a regular file may still take it.
        bool dirrefused = errno == EACCES || errno == EPERM;
        if (dirrefused && old && S_ISREG(old->st_mode)) return writeinplace(name, text);
        return REPLACE_NOOPEN;
    }
    if (old && S_ISREG(old->st_mode)) keepattributes(t.file, *old);
    bool ok = writeout(t.file, text);
    ok = ok && std::rename(t.name.c_str(), name) == 0;
    if (!ok) std::remove(t.name.c_str());
    // On the disk already: a close can no longer lose it.
    std::fclose(t.file);
    return ok ? 0 : REPLACE_NOWRITE;
}

}  // namespace velkor

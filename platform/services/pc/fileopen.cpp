// The program's fopen: a FIFO or a device under the file's name would block
// the start or be read as a file, so only a regular file is opened.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform.h"
#include "services/pc/replacetemp.h"

namespace velkor {

std::FILE* fopen(const char* name, const char* mode) {
    if (mode[0] != 'r' || std::strchr(mode, '+')) {
        errno = EINVAL;
        return nullptr;
    }
    // A replace of this file that a kill cut short left its temporary file:
    // the next look at the file (the next run's start) removes it.
    plat::drop_abandoned_temp(name);
    // Looked at before opening: opening a device may already do something.
    struct stat st;
    if (stat(name, &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    // Non-blocking and checked again, in case the name changed meanwhile.
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "r");
    if (!f) close(fd);
    return f;
}

}  // namespace velkor

#include "partfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace velkor::plat {
namespace {

// What a look may take on a machine under heavy load, many times over.
constexpr long lock_wait_ms = 20'000;

void pause_ms(long ms) {
    struct timespec t{ms / 1000, (ms % 1000) * 1'000'000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace

bool still_named(int dirfd, const char* name, int fd) {
    struct stat mine, named;
    return ::fstat(fd, &mine) == 0 && mine.st_nlink > 0 &&
           ::fstatat(dirfd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == mine.st_ino &&
           named.st_dev == mine.st_dev;
}

int lock_part(int fd) {
    for (long waited = 0;; ++waited) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;
        if (waited >= lock_wait_ms) return EWOULDBLOCK;
        pause_ms(1);
    }
}

int create_part(int dirfd, const char* name, mode_t mode) {
    // Each round lost means a look removed it first; looks end, so rounds do.
    for (int round = 0; round < 10'000; ++round) {
        int fd = ::openat(dirfd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) return -1;
        int err = lock_part(fd);
        if (!err && still_named(dirfd, name, fd)) return fd;
        ::close(fd);
        if (err) {
            errno = err;
            return -1;
        }
        // Taken for abandoned and removed by another run's look: made again.
    }
    errno = EWOULDBLOCK;
    return -1;
}

int lock_abandoned(int dirfd, const char* name, ino_t ino) {
    int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (ino == 0 || st.st_ino == ino);
    if (!ours || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !still_named(dirfd, name, fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace velkor::plat

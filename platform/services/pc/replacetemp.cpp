/*
 * Names, creates and clears the temporary file that a replacement is written to. An flock tells a
 * live writer from a leftover: create_replace_temp returns its descriptor still locked, and drop
 * unlinks the file only if it gets that lock. The descriptor must stay open while the file is
 * written, since closing it gives up the lock.
 */
#include "services/pc/replacetemp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velkor::plat {
namespace {

void drop(const std::string& temp) {
    // O_NONBLOCK keeps this open from hanging if the name belongs to a FIFO.
    int fd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(temp.c_str());  // its writer is gone
    close(fd);
}

}  // namespace

std::string replace_temp_name(const char* name) {
    const char* slash = std::strrchr(name, '/');
    // Without a slash dir is empty: "a.cfg" gives ".a.cfg.velkor-part", relative to the current
    // directory.
    std::string dir = slash ? std::string(name, size_t(slash - name) + 1) : std::string();
    return dir + "." + (slash ? slash + 1 : name) + ".velkor-part";
}

int create_replace_temp(const std::string& temp) {
    for (int attempt = 0;; ++attempt) {
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST || attempt > 0) return -1;
            drop(temp);
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        // Another run's look at it came between the two calls: it may remove it.
        close(fd);
        errno = EEXIST;
        return -1;
    }
}

void drop_abandoned_temp(const char* name) { drop(replace_temp_name(name)); }

}  // namespace velkor::plat

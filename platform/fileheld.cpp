#include "fileheld.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace velkor::plat {
namespace {

// Byte 0 is the run's own lock. Byte 1 carries a classic per-process lock
// only so that the next run can ask who holds the file: open-description
// locks do not tell a pid.
struct flock one_byte(short type, off_t at) {
    struct flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = 1;
    return l;
}

// "another run of velkor (pid 4242)", the pid where the system tells it.
std::string who_holds(int fd) {
    std::string holder = "another run of velkor";
    struct flock who = one_byte(F_WRLCK, 1);
    if (::fcntl(fd, F_GETLK, &who) == 0 && who.l_type != F_UNLCK && who.l_pid > 0)
        holder += " (pid " + std::to_string(who.l_pid) + ")";
    return holder;
}

}  // namespace

bool hold_for_run(int fd, std::string& holder) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
    struct flock mine = one_byte(F_WRLCK, 0);
    if (::fcntl(fd, F_OFD_SETLK, &mine) == 0) {
        struct flock pid = one_byte(F_WRLCK, 1);
        (void)::fcntl(fd, F_SETLK, &pid);  // only a hint for others
        return true;
    }
    if (errno != EAGAIN && errno != EACCES) return true;  // no locks here (some network file systems)
    holder = who_holds(fd);
    return false;
}

bool held_by_another_run(int fd, std::string& holder) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    struct flock probe = one_byte(F_WRLCK, 0);
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return false;
    holder = who_holds(fd);
    return true;
}

bool removed(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0;
}

}  // namespace velkor::plat

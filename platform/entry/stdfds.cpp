#include "entry/stdfds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace velkor::plat {

void make_standard_fds_valid() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number: this one, as the lower ones are open.
        int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got >= 0 && got != fd) {
            dup2(got, fd);
            close(got);
        }
    }
}

}  // namespace velkor::plat

// Writing a whole buffer to a file descriptor: again after a signal and
// after a short write. Only write(2), so a signal handler may use it too.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace velkor::plat {

// 0 when all n bytes went out, else the errno of the failure (ENOSPC for a
// write that took nothing). sent, if given, counts the bytes that went out.
inline int write_all(int fd, const void* data, size_t n, size_t* sent = nullptr) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    int err = 0;
    while (done < n) {
        ssize_t w = ::write(fd, p + done, n - done);
        if (w > 0) {
            done += size_t(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else {
            err = w < 0 ? errno : ENOSPC;
            break;
        }
    }
    if (sent) *sent = done;
    return err;
}

}  // namespace velkor::plat

#include "writeall.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stopsignal.h"

namespace velkor::plat {
namespace {

// Until fd takes more, or the run is asked to end (false). The stop signals
// are held while the ask is looked at and let through only inside ppoll, so
// one that comes in between still ends the wait.
bool wait_for_room(int fd) {
    sigset_t held, during;
    pthread_sigmask(SIG_BLOCK, &stop_signals(), &held);
    during = held;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&stop_signals(), s) == 1) sigdelset(&during, s);
    if (!stop_asked()) {
        pollfd p{fd, POLLOUT, 0};
        (void)ppoll(&p, 1, nullptr, &during);
    }
    pthread_sigmask(SIG_SETMASK, &held, nullptr);
    return !stop_asked();
}

}  // namespace

int write_all(int fd, const void* data, size_t n, size_t* sent, bool wait) {
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    int err = 0;
    while (done < n) {
        ssize_t w = ::write(fd, p + done, n - done);
        if (w > 0) {
            done += size_t(w);
        } else if (w < 0 && errno == EINTR && !stop_asked()) {
            continue;
        } else if (w < 0 && errno == EAGAIN && wait) {
            if (!wait_for_room(fd)) {
                err = EINTR;
                break;
            }
        } else {
            err = w < 0 ? errno : ENOSPC;
            break;
        }
    }
    if (sent) *sent = done;
    return err;
}

const char* write_error_text(int err) {
    if (err == EINTR) return "not written: the run was ended while its reader took nothing";
    return std::strerror(err);
}

}  // namespace velkor::plat

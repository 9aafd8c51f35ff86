// Standard error sent nowhere while a library that prints on its own runs
// (libsndfile's MPEG decoder, libmpg123, writes notes and warnings there):
// velkor says what went wrong itself, in one line. Only for a call that
// runs to its end on this thread; the descriptor is put back after it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace velkor::plat {

class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0) return;
        saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved_ >= 0 && ::dup2(null, STDERR_FILENO) < 0) {
            ::close(saved_);
            saved_ = -1;
        }
        ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace velkor::plat

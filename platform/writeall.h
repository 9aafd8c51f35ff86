// Writing a whole buffer to a file descriptor: again after a short write, and
// on a pipe or FIFO (opened without blocking) again once its reader has made
// room. A signal that asks the run to end (stopsignal.h) ends the wait, so a
// reader that stops reading never holds the run: the write then fails with
// EINTR. Only write(2), ppoll(2) and the signal mask, so a crash handler may
// use it too, with wait false.
#pragma once

#include <cstddef>

namespace velkor::plat {

// 0 when all n bytes went out, else the errno of the failure (ENOSPC for a
// write that took nothing; EAGAIN, with wait false, for a reader that is
// behind). sent, if given, counts the bytes that went out.
int write_all(int fd, const void* data, size_t n, size_t* sent = nullptr, bool wait = true);

// What a write's errno means for the file, for the line that reports it.
const char* write_error_text(int err);

}  // namespace velkor::plat

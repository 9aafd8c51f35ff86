#include "services/outputs/linelog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velkor::plat {

bool LineLog::fail(std::string& error, int err) {
    error = path_ + ": " + std::strerror(err);
    return false;
}

bool LineLog::open(const std::string& path, std::string_view header, std::string& error) {
    close();
    path_ = path;
    // Opened without blocking, so a FIFO with no reader fails at once
    // instead of hanging the start; the writes then block as usual.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return fail(error, errno);
    struct stat st{};
    if (::fstat(fd, &st) != 0 || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
        int err = errno;
        ::close(fd);
        return fail(error, err);
    }
    fd_ = fd;
    if (st.st_size == 0 && !header.empty()) return append(header, error);
    return true;
}

bool LineLog::append(std::string_view line, std::string& error) {
    if (fd_ < 0) return fail(error, EBADF);
    struct stat st;
    off_t before = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    ssize_t n;
    do n = ::write(fd_, line.data(), line.size());
    while (n < 0 && errno == EINTR);
    if (n == ssize_t(line.size())) return true;
    int err = n < 0 ? errno : ENOSPC;  // a short write to a file: the disk is full
    if (n > 0 && before >= 0) (void)::ftruncate(fd_, before);
    return fail(error, err);
}

bool LineLog::sync(std::string& error) {
    if (fd_ >= 0 && ::fsync(fd_) != 0) return fail(error, errno);
    return true;
}

void LineLog::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace velkor::plat

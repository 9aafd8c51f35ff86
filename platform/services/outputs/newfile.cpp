/*
 * Creates a file exclusively, writes through its descriptor and unlinks it on destruction unless
 * keep() followed a successful create(). Failures store their error code in errno_, so later
 * system calls cannot change what why() reports.
 */
#include "services/outputs/newfile.h"
#include "writeall.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velkor::plat {

NewFile::~NewFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !kept_) ::unlink(path_.c_str());
}

bool NewFile::create(const std::string& path) {
    path_ = path;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        errno_ = errno;
        return false;
    }
    fd_ = fd;
    created_ = true;
    return true;
}

bool NewFile::write(std::string_view bytes) {
    if (int err = write_all(fd_, bytes.data(), bytes.size())) {
        errno_ = err;
        return false;
    }
    return true;
}

bool NewFile::close() {
    int fd = fd_;
    // Cleared before the result is known, so the destructor cannot close the same number again
    // after a failed close.
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) {
        errno_ = errno;
        return false;
    }
    return true;
}

std::string NewFile::why() const { return path_ + ": " + std::strerror(errno_); }

}  // namespace velkor::plat

#include "services/outputs/linelog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fileheld.h"
#include "partfile.h"
#include "writeall.h"

namespace velkor::plat {

bool LineLog::fail(std::string& error, const char* reason) {
    error = path_ + ": " + reason;
    return false;
}

bool LineLog::fail(std::string& error, int err) {
    if (err == ELOOP) return fail(error, "a symbolic link, not followed");
    return fail(error, write_error_text(err));
}

// Opened without blocking, so a FIFO with no reader fails at once instead of
// hanging the start; and a reader that falls behind is waited for in ppoll
// (writeall.h), where a stop reaches.
constexpr int open_flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK;

bool LineLog::open(const std::string& path, std::string_view header, std::string& error, Share share) {
    close();
    path_ = path;
    int fd = ::open(path.c_str(), open_flags, 0644);
    if (fd < 0) return fail(error, errno);
    return start(fd, header, share, error);
}

bool LineLog::open_in(int dirfd, const std::string& name, const std::string& shown, std::string_view header,
                      std::string& error) {
    close();
    path_ = shown;
    int fd = ::openat(dirfd, name.c_str(), open_flags | O_NOFOLLOW, 0644);
    if (fd < 0) return fail(error, errno);
    return start(fd, header, Share::Shared, error);
}

bool LineLog::start(int fd, std::string_view header, Share share, std::string& error) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        return fail(error, err);
    }
    std::string holder;
    if (share == Share::ThisRunOnly && !hold_for_run(fd, holder)) {
        ::close(fd);
        return fail(error, ("in use by " + holder).c_str());
    }
    fd_ = fd;
    if (header.empty()) return true;
    if (!S_ISREG(st.st_mode)) return st.st_size != 0 || append(header, error);
    // Two runs that find the file new at the same moment would both write
    // the header: the one that holds the lock looks and writes, the other
    // then finds it there.
    if (int err = lock_part(fd)) return fail(error, err);
    bool ok = (::fstat(fd, &st) == 0 && st.st_size != 0) || append(header, error);
    ::flock(fd, LOCK_UN);
    return ok;
}

bool LineLog::append(std::string_view line, std::string& error) {
    if (fd_ < 0) return fail(error, EBADF);
    struct stat st;
    off_t before = ::fstat(fd_, &st) == 0 ? st.st_size : -1;
    if (before >= 0 && S_ISREG(st.st_mode) && st.st_nlink == 0) return fail(error, removed_reason);
    // A pipe takes a line this short whole or not at all; a file may take
    // part, and the next write says why it took no more.
    size_t sent = 0;
    int err = write_all(fd_, line.data(), line.size(), &sent);
    if (!err) return true;
    if (sent > 0 && before >= 0) (void)::ftruncate(fd_, before);
    return fail(error, err);
}

bool LineLog::sync(std::string& error) {
    if (fd_ < 0) return true;
    struct stat st;
    if (::fstat(fd_, &st) != 0) return fail(error, errno);
    if (!S_ISREG(st.st_mode)) return true;
    if (st.st_nlink == 0) return fail(error, removed_reason);
    // EINVAL: a file that cannot be synced (some special file systems)
    // holds what it took all the same.
    if (::fsync(fd_) != 0 && errno != EINVAL) return fail(error, errno);
    return true;
}

void LineLog::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace velkor::plat

#include "port/sim/filebytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "port/sim/readerthread.h"
#include "stopsignal.h"

namespace velkor::plat {

std::unique_ptr<FileBytes> FileBytes::open(const std::string& path, std::string& error) {
    // Without blocking: a FIFO with no writer would hold the start for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    int bad = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (bad) {
        error = std::strerror(bad);
        ::close(fd);
        return nullptr;
    }
    // Only a file has a size to stream from and an end to reach.
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file (a recording is read from a file)";
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileBytes>(new FileBytes(fd, uint64_t(st.st_size)));
}

FileBytes::~FileBytes() { ::close(fd_); }

int64_t FileBytes::read_at(uint64_t offset, std::span<uint8_t> out) {
    size_t got = 0;
    while (got < out.size()) {
        // Looked at before every read, and after one a signal cut short: a
        // stop ends a file that gives nothing (a stalled mount) at once.
        if (reads_end()) {
            std::lock_guard lk(m_);
            fault_ = "the read was given up: the run is ending";
            return -1;
        }
        ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::lock_guard lk(m_);
            fault_ = std::strerror(errno);
            return -1;
        }
        if (n == 0) break;
        got += size_t(n);
    }
    // Short of the size it had when it was opened: it shrank meanwhile.
    if (got < out.size() && offset + got < size_) {
        struct stat st;
        std::lock_guard lk(m_);
        fault_ = ::fstat(fd_, &st) == 0 ? "the file shrank to " + std::to_string(st.st_size) + " bytes while it played"
                                        : std::string(std::strerror(errno));
    }
    return int64_t(got);
}

std::string FileBytes::fault() const {
    std::lock_guard lk(m_);
    return fault_;
}

// A long walk (a session's directory) looks between its reads.
bool FileBytes::stop_asked() const { return plat::stop_asked() != 0; }

}  // namespace velkor::plat

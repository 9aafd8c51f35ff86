#include "entry/outputcheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "fileheld.h"

namespace velkor::plat {
namespace {

using Verdict = HeldOutputs::Verdict;

Verdict failed(std::string& why, int err) {
    why = std::strerror(err);
    return Verdict::Refused;
}

}  // namespace

HeldOutputs::Verdict HeldOutputs::check(const std::string& path, std::string& why) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return failed(why, errno);
        // To be created: its folder must take it.
        std::filesystem::path dir = std::filesystem::path(path).parent_path();
        if (dir.empty()) dir = ".";
        const std::string folder = dir.string();
        if (::stat(folder.c_str(), &st) != 0) return failed(why, errno);
        if (!S_ISDIR(st.st_mode)) return failed(why, ENOTDIR);
        if (::access(folder.c_str(), W_OK | X_OK) != 0) return failed(why, errno);
        return Verdict::Fits;
    }
    if (S_ISDIR(st.st_mode)) return failed(why, EISDIR);
    if (S_ISFIFO(st.st_mode)) {
        // Without blocking: no reader is ENXIO at once, not a wait for one.
        int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENXIO) {
            why = "a FIFO with no reader (start the reader first)";
            return Verdict::Refused;
        }
        if (fd < 0) return failed(why, errno);
        fds_.push_back(fd);
        return Verdict::Fits;
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        why = "not a file, a FIFO or a pipe";
        return Verdict::Refused;
    }
    if (::access(path.c_str(), W_OK) != 0) return failed(why, errno);
    // Opened to ask, neither created nor cut: a file another run writes is
    // refused before this run has changed anything.
    int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return failed(why, errno);
    bool taken = held_by_another_run(fd, why);
    ::close(fd);
    return taken ? Verdict::InUse : Verdict::Fits;
}

void HeldOutputs::release() {
    for (int fd : fds_) ::close(fd);
    fds_.clear();
}

}  // namespace velkor::plat

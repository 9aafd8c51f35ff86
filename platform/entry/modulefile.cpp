#include "entry/modulefile.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace velkor::plat {
namespace {

namespace fs = std::filesystem;

std::string mode_text(const struct stat& st) {
    char s[8];
    std::snprintf(s, sizeof s, "%04o", unsigned(st.st_mode & 07777));
    return s;
}

// Whether the group of st has no member but st's owner: a user's own group
// (Debian's default) makes group write no wider than the owner's.
bool owners_own_group(const struct stat& st) {
    const passwd* pw = getpwuid(st.st_uid);
    if (!pw) return false;
    std::string owner = pw->pw_name;
    gid_t primary = pw->pw_gid;
    const group* gr = getgrgid(st.st_gid);
    if (!gr) return false;
    for (char** m = gr->gr_mem; *m; ++m)
        if (owner != *m) return false;
    return gr->gr_mem[0] ? true : primary == st.st_gid;
}

// Empty when st may be trusted, else why not: an owner other than root and
// the user, or a writer beyond them (which a sticky folder's may be).
std::string untrusted(const struct stat& st) {
    if (st.st_uid != 0 && st.st_uid != geteuid()) {
        std::string who = "another user owns it (";
        if (const passwd* pw = getpwuid(st.st_uid)) who += std::string(pw->pw_name) + ", ";
        return who + "uid " + std::to_string(st.st_uid) + ")";
    }
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) return {};
    std::string who;
    if (st.st_mode & S_IWOTH) {
        who = "anyone";
    } else if ((st.st_mode & S_IWGRP) && !owners_own_group(st)) {
        const group* gr = getgrgid(st.st_gid);
        who = "its group ";
        who += gr ? std::string(gr->gr_name) : std::to_string(st.st_gid);
    } else {
        return {};
    }
    return who + " may write it (mode " + mode_text(st) + ")";
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens every folder of the absolute, resolved path real from the root down,
// each from the one above and never through a link, checking each as it
// stands; then its last part, read-only when open_file, else as a folder.
// The descriptor of that last part, or -1 and why.
int open_checked(const fs::path& real, bool open_file, std::string& why) {
    Fd dir(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (dir.get() < 0 || ::fstat(dir.get(), &st) != 0) {
        why = std::string("/: ") + std::strerror(errno);
        return -1;
    }
    fs::path sofar = "/";
    if (std::string u = untrusted(st); !u.empty()) {
        why = "its folder /: " + u;
        return -1;
    }
    std::vector<fs::path> parts(++real.begin(), real.end());
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        sofar /= parts[i];
        const bool file = last && open_file;
        // A part that became a link since the path was resolved fails here
        // (ELOOP, ENOTDIR) rather than being followed.
        const int flags = file ? O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                               : O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        Fd next(::openat(dir.get(), parts[i].c_str(), flags));
        if (next.get() < 0 || ::fstat(next.get(), &st) != 0) {
            why = (file ? "" : "its folder " + sofar.string() + ": ") + std::strerror(errno);
            return -1;
        }
        if (file && !S_ISREG(st.st_mode)) {
            why = "not a regular file";
            return -1;
        }
        if (std::string u = untrusted(st); !u.empty()) {
            why = file ? u : "its folder " + sofar.string() + ": " + u;
            return -1;
        }
        dir.reset(next.release());
    }
    return dir.release();
}

}  // namespace

ModuleFile::ModuleFile(const std::string& path, std::string& why) {
    std::error_code ec;
    const fs::path given = fs::absolute(path, ec);
    if (ec) {
        why = ec.message();
        return;
    }
    // Checked on its real path; when the name is a link, the folder that
    // holds the link chose the file, and is checked as well.
    fs::path real = fs::canonical(given, ec);
    if (ec) {
        why = ec.message();
        return;
    }
    if (fs::symlink_status(given, ec).type() == fs::file_type::symlink) {
        fs::path holder = fs::canonical(given.parent_path(), ec);
        if (ec) {
            why = given.parent_path().string() + ": " + ec.message();
            return;
        }
        const int at = open_checked(holder, false, why);
        if (at < 0) return;
        ::close(at);
    }
    fd_ = open_checked(real, true, why);
    if (fd_ >= 0) {
        // Read as any file from here on.
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
}

ModuleFile::~ModuleFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string ModuleFile::mapped_name() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace velkor::plat

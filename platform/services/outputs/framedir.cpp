#include "services/outputs/framedir.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <vector>

#include "partfile.h"
#include "writeall.h"

namespace velkor::plat {
namespace {

// Every frame has these parts; a save writes them in this order.
constexpr std::array<const char*, 3> exts = {".png", ".csv", ".sr"};

std::string frame_name(int number, size_t part) { return FrameDir::name(number) + exts[part]; }

// Hidden, and never ending like a frame's file: ".velkor-4242-png.part".
std::string hidden_name(long pid, size_t part) {
    return ".velkor-" + std::to_string(pid) + "-" + (exts[part] + 1) + ".part";
}

int part_of(std::string_view ext) {
    for (size_t k = 0; k < exts.size(); ++k)
        if (ext == exts[k]) return int(k);
    return -1;
}

// Digits only, at most up to a cap (a longer number is as good as past the last).
long digits(std::string_view s) {
    if (s.empty()) return -1;
    long n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        n = std::min(n * 10 + (c - '0'), 1'000'000'000'000L);
    }
    return n;
}

// "scope-0042.csv": 42 and its part; "scope-a10000.png": 10000; -1 for any
// other name. Plain numbers wider than four digits (someone's, or written
// before the letters) count as well, so that no number is given twice.
long frame_number(std::string_view name, int& part) {
    if (!name.starts_with("scope-")) return -1;
    name.remove_prefix(6);
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return -1;
    part = part_of(name.substr(dot));
    if (part < 0) return -1;
    std::string_view number = name.substr(0, dot);
    if (!number.empty() && number[0] >= 'a' && number[0] <= 'z') {
        size_t width = size_t(number[0] - 'a') + 5;
        number.remove_prefix(1);
        if (number.size() != width || number[0] == '0') return -1;
        return digits(number);
    }
    return number.size() < 4 ? -1 : digits(number);
}

// ".velkor-4242-png.part": the pid of the run that wrote it and its part.
long hidden_pid(std::string_view name, int& part) {
    if (!name.starts_with(".velkor-") || !name.ends_with(".part")) return -1;
    name.remove_prefix(8);
    name.remove_suffix(5);
    size_t dash = name.find('-');
    if (dash == std::string_view::npos) return -1;
    part = -1;
    for (size_t k = 0; k < exts.size(); ++k)
        if (name.substr(dash + 1) == exts[k] + 1) part = int(k);
    return part < 0 ? -1 : digits(name.substr(0, dash));
}

// The hidden files of one save: closed and removed whatever happens, once
// their content has its frame names (or failed to get them).
struct Hidden {
    int dirfd;
    std::array<std::string, exts.size()> names;
    std::array<int, exts.size()> fds;
    explicit Hidden(int d) : dirfd(d) { fds.fill(-1); }
    ~Hidden() {
        for (size_t k = 0; k < exts.size(); ++k) {
            if (fds[k] < 0) continue;
            ::unlinkat(dirfd, names[k].c_str(), 0);
            ::close(fds[k]);  // the lock goes only after the name
        }
    }
};

}  // namespace

FrameDir::~FrameDir() {
    if (fd_ >= 0) ::close(fd_);
}

int FrameDir::open(const std::string& dir) {
    dir_ = dir;
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd_ >= 0 ? 0 : errno;
}

std::string FrameDir::name(int number) {
    char s[32];
    if (number <= 9999) {
        std::snprintf(s, sizeof s, "scope-%04d", number);
    } else {
        int width = std::snprintf(nullptr, 0, "%d", number);
        std::snprintf(s, sizeof s, "scope-%c%d", char('a' + width - 5), number);
    }
    return s;
}

std::string FrameDir::base(int number) const { return dir_ + "/" + name(number); }

int FrameDir::tidy() {
    struct Entry {
        std::string name;
        long number;  // a frame's; for a hidden file, its writer's pid
        int part;
        ino_t ino;
    };
    std::vector<Entry> frames;
    std::map<long, std::vector<Entry>> hidden;  // by the pid that wrote them
    int dup = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    DIR* d = dup >= 0 ? ::fdopendir(dup) : nullptr;
    if (!d) {
        if (dup >= 0) ::close(dup);
        return 0;
    }
    ::rewinddir(d);
    while (dirent* e = ::readdir(d)) {
        int part = -1;
        if (long n = frame_number(e->d_name, part); n >= 0) frames.push_back({e->d_name, n, part, e->d_ino});
        else if (long pid = hidden_pid(e->d_name, part); pid >= 0)
            hidden[pid].push_back({e->d_name, pid, part, e->d_ino});
    }
    ::closedir(d);

    for (auto& [pid, files] : hidden) {
        std::vector<int> locked;
        for (const Entry& h : files)
            if (int fd = lock_abandoned(fd_, h.name.c_str(), h.ino); fd >= 0) locked.push_back(fd);
        if (locked.size() == files.size()) {
            // The frame names that are these very files: a save killed while
            // it linked them. All of one frame stays; part of one goes.
            std::vector<Entry*> linked;
            for (Entry& f : frames)
                for (const Entry& h : files)
                    if (f.ino == h.ino && f.part == h.part) linked.push_back(&f);
            bool whole = linked.size() == exts.size();
            for (Entry* f : linked) whole = whole && f->number == linked[0]->number;
            if (!whole)
                for (Entry* f : linked) {
                    struct stat st;  // still the file we hold: no one else removes it meanwhile
                    if (::fstatat(fd_, f->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_ino == f->ino)
                        ::unlinkat(fd_, f->name.c_str(), 0);
                    f->number = 0;
                }
            for (const Entry& h : files) ::unlinkat(fd_, h.name.c_str(), 0);
        }
        for (int fd : locked) ::close(fd);
    }
    long highest = 0;
    for (const Entry& f : frames) highest = std::max(highest, f.number);
    return int(std::min(highest, long(last_number)));
}

int FrameDir::save(std::span<const Part> parts, int from, std::string& error) {
    const size_t n_parts = std::min(parts.size(), exts.size());
    auto fail = [&](const std::string& name, int err) {
        error = name + ": " + std::strerror(err);
        return 0;
    };
    Hidden hidden(fd_);
    const long pid = long(::getpid());
    for (size_t k = 0; k < n_parts; ++k) {
        const std::string shown = base(from) + exts[k];
        hidden.names[k] = hidden_name(pid, k);
        int fd = create_part(fd_, hidden.names[k].c_str(), 0644);
        if (fd < 0 && errno == EEXIST) {
            // Left by a killed run that had our pid (no one holds it), or
            // something else under a name that is ours to give: removed,
            // a link as a link.
            struct stat st;
            bool file = ::fstatat(fd_, hidden.names[k].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
            int old = file ? lock_abandoned(fd_, hidden.names[k].c_str()) : -1;
            if (!file || old >= 0) ::unlinkat(fd_, hidden.names[k].c_str(), 0);
            if (old >= 0) ::close(old);
            fd = create_part(fd_, hidden.names[k].c_str(), 0644);  // EEXIST again: a live run holds it
        }
        if (fd < 0) return fail(shown, errno);
        hidden.fds[k] = fd;  // held while it exists, so that another run's tidy leaves it alone
        if (int err = write_all(fd, parts[k].bytes.data(), parts[k].bytes.size())) return fail(shown, err);
        if (::fsync(fd) != 0 && errno != EINVAL) return fail(shown, errno);
    }
    for (int n = from; n <= last_number; ++n) {
        bool taken = false;
        struct stat st;
        for (size_t k = 0; k < n_parts && !taken; ++k)
            taken = ::fstatat(fd_, frame_name(n, k).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (taken) continue;
        // Linked, so the hidden name still tells the next run's tidy which
        // frame names are ours; renamed where the file system has no links.
        bool rename = false;
        size_t done = 0;
        int err = 0;
        for (; done < n_parts; ++done) {
            const std::string to = frame_name(n, done);
            int r = rename ? -1 : ::linkat(fd_, hidden.names[done].c_str(), fd_, to.c_str(), 0);
            if (r != 0 && done == 0 && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)) rename = true;
            if (rename) r = ::renameat2(fd_, hidden.names[done].c_str(), fd_, to.c_str(), RENAME_NOREPLACE);
            if (r != 0) {
                err = errno;
                break;
            }
        }
        if (err) {
            for (size_t k = 0; k < done; ++k) {  // taken back: someone else's number, or a failure
                if (rename) ::renameat2(fd_, frame_name(n, k).c_str(), fd_, hidden.names[k].c_str(), RENAME_NOREPLACE);
                else ::unlinkat(fd_, frame_name(n, k).c_str(), 0);
            }
            if (err == EEXIST) continue;
            return fail(base(n) + exts[done], err);
        }
        if (::fsync(fd_) != 0 && errno != EINVAL) {
            err = errno;  // not known to last: taken back
            for (size_t k = 0; k < n_parts; ++k) ::unlinkat(fd_, frame_name(n, k).c_str(), 0);
            return fail(dir_, err);
        }
        return n;
    }
    error = "no frame number left in " + dir_ + " (" + name(last_number) + " is the last)";
    return 0;
}

}  // namespace velkor::plat

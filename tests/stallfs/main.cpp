// velkor-stallfs: a file whose reads stall, as a network mount's or a dying
// disk's do. Mounted on a regular file, it serves the bytes of another; a
// read from byte N on (up to byte M, when given) waits until it is
// interrupted (a signal to the reader: the kernel passes that on) and then
// fails with EINTR, as a mount that lets its reads be interrupted answers.
//
//   velkor-stallfs --after N [--until M] --log FILE SOURCE FILE
//
// The log says "ready", then "stalled OFFSET" at each read that waits and
// "interrupted OFFSET" when it gives up. Runs until SIGTERM, SIGINT or an
// unmount of FILE.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "support/fuseserve.h"

namespace {

const char* const usage =
    "usage: velkor-stallfs --after N [--until M] --log FILE SOURCE FILE\n"
    "  Serves SOURCE's bytes on FILE; a read from byte N on (before byte M) waits until interrupted.\n";

struct Server {
    int source = -1;
    off_t size = 0;
    off_t after = 0;
    off_t until = 0;
    std::FILE* log = nullptr;
    std::mutex m;

    void note(const std::string& line) {
        std::lock_guard lk(m);
        std::fprintf(log, "%s\n", line.c_str());
        std::fflush(log);
    }
};

Server& server() { return *static_cast<Server*>(fuse_get_context()->private_data); }

int getattr(const char* path, struct stat* st, fuse_file_info*) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    *st = {};
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = server().size;
    return 0;
}

int open(const char*, fuse_file_info* fi) {
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
    fi->direct_io = 1;  // every read reaches us: no cache, no read-ahead
    return 0;
}

int read(const char*, char* buf, size_t size, off_t at, fuse_file_info*) {
    Server& s = server();
    if (at >= s.after && at < s.until) {
        s.note("stalled " + std::to_string(at));
        while (!velkor::test::fuse_call_given_up()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        s.note("interrupted " + std::to_string(at));
        return -EINTR;
    }
    // Up to the stall, so the next read is the one that waits.
    if (at < s.after && off_t(size) > s.after - at) size = size_t(s.after - at);
    ssize_t n = ::pread(s.source, buf, size, at);
    return n < 0 ? -errno : int(n);
}

void* init(fuse_conn_info*, fuse_config* cfg) {
    // An interrupted caller is told to us, and fuse_interrupted() says so.
    cfg->intr = 1;
    cfg->direct_io = 1;
    Server& s = server();
    s.note("ready");
    return &s;
}

}  // namespace

int main(int argc, char** argv) {
    std::string after, until, log_path, source, file;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if ((a == "--after" || a == "--until" || a == "--log") && i + 1 < argc) {
            (a == "--after" ? after : a == "--until" ? until : log_path) = argv[++i];
        } else if (!a.starts_with("-") && source.empty()) {
            source = argv[i];
        } else if (!a.starts_with("-") && file.empty()) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "velkor-stallfs: bad option: '%s'\n%s", argv[i], usage);
            return 2;
        }
    }
    if (after.empty() || log_path.empty() || source.empty() || file.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    Server s;
    s.after = off_t(std::strtoll(after.c_str(), nullptr, 10));
    s.source = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (s.source < 0 || fstat(s.source, &st) != 0) {
        std::fprintf(stderr, "velkor-stallfs: %s: %s\n", source.c_str(), std::strerror(errno));
        return 1;
    }
    s.size = st.st_size;
    s.until = until.empty() ? s.size : off_t(std::strtoll(until.c_str(), nullptr, 10));
    s.log = std::fopen(log_path.c_str(), "w");
    if (!s.log) {
        std::fprintf(stderr, "velkor-stallfs: %s: %s\n", log_path.c_str(), std::strerror(errno));
        return 1;
    }

    // libfuse tells a worker of an interrupt with SIGUSR1, but installs no
    // handler for it when intr is set in init(): without one it would end us.
    struct sigaction sa {};
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    sigaction(SIGUSR1, &sa, nullptr);

    fuse_operations ops{};
    ops.getattr = getattr;
    ops.open = open;
    ops.read = read;
    ops.init = init;
    int status = velkor::test::fuse_serve(argv[0], "fsname=velkor-stallfs,subtype=stallfs", ops, &s, file.c_str());
    s.note("stopped");
    std::fclose(s.log);
    return status;
}

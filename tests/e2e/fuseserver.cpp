/*
 * Runs a FUSE server as a child process over a scratch file, from the constructor's fork to the
 * destructor's cleanup. The server's log file tells how far it has come: the constructor polls it
 * for readiness, and callers poll it later through the same wait_log. A failed start leaves its
 * reason in error_.
 */
#include "e2e/fuseserver.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/shell.h"

namespace velkor::test {
namespace {

void pause_for_server() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace

std::string why_no_fuse(const std::string& root_for) {
    if (geteuid() != 0) return "needs root, for " + root_for;
    int fd = ::open("/dev/fuse", O_RDWR);
    if (fd < 0) return "no usable /dev/fuse";
    ::close(fd);
    return "";
}

FuseServer::FuseServer(const std::string& server, const std::string& file_name, const std::string& args) {
    const std::string name = std::filesystem::path(server).filename();
    std::string tmpl = "/tmp/" + name + "-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
    file_ = dir_ + "/" + file_name;
    // The mount needs an existing file to go over.
    std::ofstream(file_).flush();
    // With exec the server replaces the shell, so pid_ is the server itself and stop()'s signals
    // reach it. args stays unquoted for the shell to split.
    const std::string cmd = "exec " + server + " " + args + " --log " + shell_quote(dir_ + "/log") + " " +
                            shell_quote(file_) + " >" + shell_quote(dir_ + "/server.err") + " 2>&1";
    pid_ = fork();
    if (pid_ == 0) {
        // The server goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the exit handlers and stdio buffers inherited
        // from the test.
        _exit(127);
    }
    if (pid_ < 0) {
        error_ = "cannot start " + name;
        return;
    }
    if (!wait_log("ready", std::chrono::seconds(20))) {
        error_ = name + " did not come up: " + slurp(dir_ + "/server.err");
        stop();
    }
}

FuseServer::~FuseServer() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Ends the server, which unmounts the file; one that does not end in time
// is killed and its mount taken away.
void FuseServer::stop() {
    // pid_ is -1 after a failed fork or an earlier stop, and kill(-1) would signal every process
    // it may.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    // 500 polls of 20 ms: about 10 s to end.
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) pause_for_server();
    }
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    // A file still mounted over cannot be unlinked, so this comes before the destructor's
    // remove_all; with no mount left the call just fails.
    umount2(file_.c_str(), MNT_DETACH);
    pid_ = -1;
}

std::string FuseServer::log() const { return slurp(dir_ + "/log"); }

bool FuseServer::wait_log(const std::string& needle, std::chrono::milliseconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (log().find(needle) != std::string::npos) return true;
        pause_for_server();
    }
    return false;
}

}  // namespace velkor::test

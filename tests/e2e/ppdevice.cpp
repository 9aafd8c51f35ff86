/*
 * Runs a fake parallel port device as a child process and builds the shell commands that use it.
 * The constructor makes a temporary directory for the mount point, the call log and the device's
 * output, forks the device and waits for "ready" in the log; if that fails, error_ says why.
 * launcher() and run() put a command in a namespace with the device, and log() and wait_log() read
 * the log file afresh. stop() has to come before the directory is removed, as the device is
 * mounted on a file in it.
 */
#include "e2e/ppdevice.h"
#include "support/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace velkor::test {
namespace {

const std::string script = std::string(VELKOR_SOURCE_DIR) + "/tests/ppdev/in-namespace.sh";

std::string quote(const std::string& s) {
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds \' and opens
    // it again: it's becomes 'it'\''s'.
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A shell command's exit status, its output thrown away.
int quiet(const std::string& cmd) {
    int r = std::system((cmd + " >/dev/null 2>&1").c_str());
    // A shell ended by a signal has no exit status; -1 makes it a failure for callers that compare
    // with 0.
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

void pause_briefly() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace

std::string why_no_fake_port() {
    if (geteuid() != 0) return "needs root, for a mount namespace and a FUSE mount";
    int fd = ::open("/dev/fuse", O_RDWR);
    if (fd < 0) return "no usable /dev/fuse";
    ::close(fd);
    if (quiet("unshare --mount --propagation private true") != 0) return "mount namespaces are not allowed here";
    // The namespace overlays /dev; try that once, in a namespace of its own.
    char tmpl[] = "/tmp/velkor-probe-XXXXXX";
    std::string d = mkdtemp(tmpl);
    // Upper and work directories must share a filesystem, hence one tmpfs for both. The mounts end
    // with the namespace.
    int r = quiet("unshare --mount --propagation private sh -c " +
                  quote("mount -t tmpfs probe " + d + " && mkdir " + d + "/u " + d + "/w " + d + "/m && " +
                        "mount -t overlay probe -o lowerdir=/dev,upperdir=" + d + "/u,workdir=" + d + "/w " + d +
                        "/m && mount --bind " + d + "/m /proc/sys/dev"));
    std::filesystem::remove_all(d);
    if (r != 0) return "overlayfs over /dev, or a bind mount on /proc/sys/dev, is not allowed here";
    return "";
}

PpDevice::PpDevice(const std::string& options) {
    char tmpl[] = "/tmp/velkor-ppdev-XXXXXX";
    dir_ = mkdtemp(tmpl);
    file_ = dir_ + "/parport0";
    // The file must exist beforehand, as the mount goes over it.
    std::ofstream(file_).flush();
    // With exec the shell becomes the device, so pid_ is the device's own and stop() signals it
    // directly. The options stay unquoted for the shell to split into words.
    const std::string cmd = "exec " + std::string(VELKOR_PPDEV) + " " + options + " --log " + quote(dir_ + "/calls") +
                            " " + quote(file_) + " >" + quote(dir_ + "/device.err") + " 2>&1";
    pid_ = fork();
    if (pid_ == 0) {
        // The device goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid_ < 0) {
        error_ = "cannot start velkor-ppdev";
        return;
    }
    if (!wait_log("ready", std::chrono::seconds(10))) {
        error_ = "velkor-ppdev did not come up: " + slurp(dir_ + "/device.err");
        stop();
    }
}

PpDevice::~PpDevice() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

// Ends the device, which unmounts its file; a device that does not end in
// time is killed and its mount taken away.
void PpDevice::stop() {
    // After a failed start the destructor comes here again with pid_ at -1, and kill(-1) would
    // signal every process it may.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    // 250 tries of 20 ms: about 5 s.
    for (int i = 0; i < 250 && !ended; ++i) {
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
        if (!ended) pause_briefly();
    }
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    umount2(file_.c_str(), MNT_DETACH);
    pid_ = -1;
}

std::string PpDevice::launcher(bool no_node) {
    // A new directory for each call, ns1, ns2 and so on, so that commands running together share
    // none.
    std::string scratch = dir_ + "/ns" + std::to_string(++scratches_);
    std::filesystem::create_directory(scratch);
    return script + " " + (no_node ? "-" : quote(file_)) + " " + quote(scratch);
}

std::string PpDevice::run(const std::string& command, int& status, bool no_node) {
    ShellRun r = run_shell("timeout 20 " + launcher(no_node) + " " + command);
    status = r.status;
    return r.out;
}

std::string PpDevice::log() const { return slurp(dir_ + "/calls"); }

bool PpDevice::wait_log(const std::string& needle, std::chrono::milliseconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    // The whole log is searched each time, so a line written before the call counts too.
    while (std::chrono::steady_clock::now() < end) {
        if (log().find(needle) != std::string::npos) return true;
        pause_briefly();
    }
    return false;
}

}  // namespace velkor::test

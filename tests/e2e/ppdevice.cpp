/*
 * Gives a program under test a parallel port that is served from user space. why_no_fake_port()
 * tries the needed mounts in a throwaway namespace and returns the first obstacle. PpDevice leaves
 * the serving to its base class; launcher() builds the command prefix that run() completes and
 * executes.
 */
#include "e2e/ppdevice.h"
#include "support/shell.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>

namespace velkor::test {
namespace {

const std::string script = std::string(VELKOR_SOURCE_DIR) + "/tests/ppdev/in-namespace.sh";

// A shell command's exit status, its output thrown away.
int quiet(const std::string& cmd) {
    int r = std::system((cmd + " >/dev/null 2>&1").c_str());
    // An exit 1 comes back from system() as 256 and is unpacked to 1; a death by signal gives -1,
    // so callers testing for 0 see a failure.
    return WIFEXITED(r) ? WEXITSTATUS(r) : -1;
}

}  // namespace

std::string why_no_fake_port() {
    if (std::string why = why_no_fuse("a mount namespace and a FUSE mount"); !why.empty()) return why;
    if (quiet("unshare --mount --propagation private true") != 0) return "mount namespaces are not allowed here";
    // The namespace overlays /dev; try that once, in a namespace of its own.
    char tmpl[] = "/tmp/velkor-probe-XXXXXX";
    std::string d = mkdtemp(tmpl);
    int r = quiet("unshare --mount --propagation private sh -c " +
                  shell_quote("mount -t tmpfs probe " + d + " && mkdir " + d + "/u " + d + "/w " + d + "/m && " +
                              "mount -t overlay probe -o lowerdir=/dev,upperdir=" + d + "/u,workdir=" + d + "/w " +
                              d + "/m && mount --bind " + d + "/m /proc/sys/dev"));
    // The mounts went with their namespace, so only an empty directory is left.
    std::filesystem::remove_all(d);
    if (r != 0) return "overlayfs over /dev, or a bind mount on /proc/sys/dev, is not allowed here";
    return "";
}

PpDevice::PpDevice(const std::string& options) : FuseServer(VELKOR_PPDEV, "parport0", options) {}

std::string PpDevice::launcher(bool no_node) {
    // Numbered per call (ns1, ns2), so programs running together share no scratch directory.
    std::string scratch = dir() + "/ns" + std::to_string(++scratches_);
    std::filesystem::create_directory(scratch);
    return script + " " + (no_node ? "-" : shell_quote(path())) + " " + shell_quote(scratch);
}

std::string PpDevice::run(const std::string& command, int& status, bool no_node) {
    // The command goes in unquoted: the shell splits it into words, and callers quote what must
    // stay whole.
    ShellRun r = run_shell("timeout 20 " + launcher(no_node) + " " + command);
    status = r.status;
    return r.out;
}

}  // namespace velkor::test

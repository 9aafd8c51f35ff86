/*
 * Starts commands for the tests and collects how they end. Child forks in its constructor; the new
 * process sets up its directory and descriptors before execve, while the parent keeps the pid.
 * Waiting and killing share status_, and once it is set the pid is neither signalled nor waited
 * for again. run_command uses a Child to capture standard output through a temporary file.
 */
#include "process.h"
#include "support/shell.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

extern char** environ;

namespace velkor::test {
namespace {

// The result points into the strings of v, which must stay alive and unchanged until execve; the
// closing null ends the array.
std::vector<char*> pointers(std::vector<std::string>& v) {
    std::vector<char*> p;
    for (auto& s : v) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

void redirect(const std::string& path, int fd, int flags) {
    int f = open(path.empty() ? "/dev/null" : path.c_str(), flags, 0644);
    // If open already returned the wanted descriptor, closing it would undo the redirection.
    if (f >= 0 && f != fd) {
        dup2(f, fd);
        close(f);
    }
}

int decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

std::vector<std::string> environment_without(const std::vector<std::string>& names,
                                             const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        bool drop = false;
        // The "=" makes the whole name match, so dropping DISPLAY keeps a variable that merely
        // starts with it.
        for (const auto& n : names) drop = drop || s.rfind(n + "=", 0) == 0;
        if (!drop) env.push_back(s);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

Child::Child(const Spec& spec) {
    std::vector<std::string> argv = spec.argv, env = spec.env;
    auto argp = pointers(argv), envp = pointers(env);
    pid_ = fork();
    if (pid_ != 0) return;
    // The child: dies with the test process, so no X server outlives a crash.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A process group of its own lets kill_now reach the command's descendants too.
    setpgid(0, 0);
    if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) _exit(126);
    redirect("", STDIN_FILENO, O_RDONLY);
    redirect(spec.stdout_path, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(spec.stderr_path, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != spec.keep_fd) close(fd);
    execve(argp[0], argp.data(), envp.data());
    // Reached only if execve failed; _exit skips the exit handlers inherited from the test
    // process.
    _exit(127);
}

Child::~Child() { kill_now(); }

std::optional<int> Child::wait_for(std::chrono::milliseconds limit) {
    if (status_ || pid_ <= 0) return status_;
    bool ended = eventually(
        [&] {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
            status_ = decode(st);
            return true;
        },
        limit);
    if (!ended) return std::nullopt;
    return status_;
}

void Child::kill_now() {
    if (pid_ <= 0 || status_) return;
    kill(-pid_, SIGKILL);
    // Covers a child that has not yet made its group, when the line above finds none.
    kill(pid_, SIGKILL);
    int st = 0;
    if (waitpid(pid_, &st, 0) == pid_) status_ = decode(st);
}

void Child::stop() {
    if (pid_ <= 0 || status_) return;
    kill(pid_, SIGTERM);
    if (!wait_for(std::chrono::seconds(3))) kill_now();
}

Ran run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    char path[] = "/tmp/velkor-out-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    Ran r;
    {
        // The inner scope ends the child, killing it if ten seconds weren't enough, before its
        // output is read.
        Child c({argv, env, "", path, "", -1});
        r.status = c.wait_for(std::chrono::seconds(10)).value_or(-1);
    }
    r.out = slurp(path);
    unlink(path);
    return r;
}

void pause_briefly() {
    timespec ts{0, 20'000'000};
    nanosleep(&ts, nullptr);
}

}  // namespace velkor::test

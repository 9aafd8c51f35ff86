/*
 * Forks a program with its streams redirected, then polls for its end by the pid that the fork
 * returned.
 */
#include "e2e/child.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace velkor::test {

pid_t start_child(const std::string& dir, const std::vector<std::string>& args, const std::string& out,
                  const std::string& err) {
    pid_t pid = fork();
    if (pid == 0) {
        // Stays set across execv, so the program itself is killed when the thread that forked it
        // ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Comes before the opens and execv, so relative out, err and args[0] resolve inside dir.
        if (chdir(dir.c_str()) != 0) _exit(127);
        int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = ::open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// A timeout leaves the child running and unreaped, so a later call can still collect it.
int wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() >= until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Ended by SIGKILL, signal 9, it gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace velkor::test

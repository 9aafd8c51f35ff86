// Child processes for the end-to-end runs: the real binary, an X server of
// our own, and the X tools that type and take screenshots. Each child dies
// with the test process, and a Child object kills its process when it goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace velkor::test {

// The environment of this process without the given variables, plus extra.
std::vector<std::string> environment_without(const std::vector<std::string>& names,
                                             const std::vector<std::string>& extra = {});

class Child {
public:
    struct Spec {
        std::vector<std::string> argv;
        std::vector<std::string> env;
        std::string cwd;          // empty: this process's
        std::string stdout_path;  // empty: /dev/null
        std::string stderr_path;  // empty: /dev/null
        int keep_fd = -1;         // passed on to the child under its own number
    };

    explicit Child(const Spec& spec);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // The exit status, once the child has ended within the time; 128 + n for
    // a signal n.
    std::optional<int> wait_for(std::chrono::milliseconds limit);
    void kill_now();
    // SIGTERM, a moment to end, then SIGKILL.
    void stop();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a command to its end (10 s at most) and gives its status and output.
struct Ran {
    int status = -1;
    std::string out;
};
Ran run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env);

// Polls cond until it holds or the time is up; the processes it watches run
// in real time.
template <typename Cond>
bool eventually(Cond cond, std::chrono::milliseconds limit = std::chrono::seconds(20));
void pause_briefly();

template <typename Cond>
bool eventually(Cond cond, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (cond()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        pause_briefly();
    }
}

}  // namespace velkor::test

// Drives the real velkor binary in a real terminal: a tmux session of its
// own on a private server, keys sent with send-keys, the screen read with
// capture-pane. Each session runs in a fresh directory of its own.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace velkor::test {

class Tmux {
public:
    // Starts `velkor ARGS` in a w x h terminal; afterwards the shell writes
    // the exit status and the terminal settings before and after to files.
    // `before` is shell text run in the directory first ("export TERM=dumb").
    // A launcher is a command that execs the rest of its line (a namespace).
    Tmux(const std::string& args, int w = 80, int h = 25, const std::string& cfg = "278\n",
         const std::string& before = "", const std::string& launcher = "");
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    void keys(const std::string& tmux_keys);  // e.g. "F2", "Enter", "6 0"
    void type(const std::string& literal);
    // F6, the period typed at its prompt, Enter: true once the menu shows it.
    bool set_period(int us);
    // Pastes the bytes into the terminal in one go, as a terminal's paste does.
    void paste(const std::string& bytes);
    // The terminal's settings while velkor runs (stty -a of its terminal).
    std::string stty_now() const;
    std::vector<std::string> screen() const;
    std::string text() const;  // the screen, lines joined with \n, trailing blanks cut
    // Waits until the screen holds the text; false on timeout.
    bool wait_for(const std::string& needle, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Waits for velkor to end; its exit status, or -1 on timeout.
    int wait_exit(std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Sends a signal to the velkor process.
    void signal(int sig) const;
    bool stty_unchanged() const;
    const std::string& dir() const { return dir_; }

private:
    std::string tmux(const std::string& args) const;
    std::string dir_;
    std::string socket_;
};

}  // namespace velkor::test

/*
 * Runs the program in a detached tmux pane and learns the rest through files in a temporary
 * directory. The shell wrapped around the program leaves its pid, its standard error, the terminal
 * settings before and after, and last its exit status; the methods below poll or read these. Input
 * methods send and pause briefly without checking the effect, so a caller waits for the screen to
 * show it. The destructor ends the server and removes the directory, so read the files while the
 * object lives.
 */
#include "e2e/tmux.h"
#include "support/shell.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace velkor::test {
namespace {

std::string run(const std::string& cmd) { return run_shell(cmd).out; }

std::string quote(const std::string& s) { return shell_quote(s); }

void pause_briefly() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace

Tmux::Tmux(const std::string& args, int w, int h, const std::string& cfg, const std::string& before,
           const std::string& launcher) {
    char tmpl[] = "/tmp/velkor-e2e-XXXXXX";
    dir_ = mkdtemp(tmpl);
    static std::atomic<int> counter{0};
    // The pid keeps test processes running side by side apart, the counter the objects within one
    // process; kill-server then ends this session alone.
    socket_ = "velkor-e2e-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    if (!cfg.empty()) std::ofstream(dir_ + "/VELKOR.CFG") << cfg;
    // The program runs in the foreground (a background job would lose the
    // terminal as its input); a child shell notes its pid and execs it.
    std::string inner =
        "echo $$ > pid; exec " + launcher + (launcher.empty() ? "" : " ") + VELKOR_BINARY + " " + args + " 2> stderr.txt";
    // The outer shell ignores Ctrl+C as an interactive one would; velkor
    // sets its own handler.
    std::string script = "trap '' INT; cd " + quote(dir_) + " && stty -g > stty.before; " + before +
                         (before.empty() ? "" : "; ") + "sh -c " + quote(inner) +
                         "; echo $? > rc.tmp; stty -g > stty.after; mv rc.tmp rc; sleep 600";
    // The script passes through two shells, so it is quoted once for each. Its rc appears by a
    // rename after stty.after is written: whoever sees rc finds both files whole. The final sleep
    // keeps the pane, and so the last screen, readable after the exit.
    tmux("new-session -d -x " + std::to_string(w) + " -y " + std::to_string(h) + " " + quote("sh -c " + quote(script)));
    // Wait for the program to come up.
    for (int i = 0; i < 250 && !std::filesystem::exists(dir_ + "/pid"); ++i) pause_briefly();
}

Tmux::~Tmux() {
    tmux("kill-server");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string Tmux::tmux(const std::string& args) const {
    return run("TERM=xterm tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
}

void Tmux::keys(const std::string& tmux_keys) {
    // Unquoted on purpose: the shell splits "F2 F2" into two keys.
    tmux("send-keys -t 0 " + tmux_keys);
    pause_briefly();
}

void Tmux::type(const std::string& literal) {
    // With -l the word Enter is typed as five letters, and -- lets text such as "-0.5" start with
    // a dash.
    tmux("send-keys -t 0 -l -- " + quote(literal));
    pause_briefly();
}

void Tmux::paste(const std::string& bytes) {
    std::string file = dir_ + "/paste.bin";
    std::ofstream(file, std::ios::binary) << bytes;
    // -r: line ends go as they are; -d: the buffer is dropped afterwards.
    tmux("load-buffer -b paste " + quote(file) + " \\; paste-buffer -d -r -b paste -t 0");
    pause_briefly();
}

std::string Tmux::stty_now() const {
    std::string tty = tmux("display-message -p -t 0 '#{pane_tty}'");
    tty.erase(tty.find_last_not_of('\n') + 1);
    return run("stty -a -F " + quote(tty) + " 2>&1");
}

std::vector<std::string> Tmux::screen() const {
    std::vector<std::string> lines;
    std::stringstream s(tmux("capture-pane -p -t 0"));
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    return lines;
}

std::string Tmux::text() const {
    std::string out;
    for (std::string line : screen()) {
        // On a blank line npos + 1 wraps to 0, and the whole line is cut.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    return out;
}

bool Tmux::wait_for(const std::string& needle, std::chrono::milliseconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (text().find(needle) != std::string::npos) return true;
        pause_briefly();
    }
    return false;
}

int Tmux::wait_exit(std::chrono::milliseconds limit) const {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(dir_ + "/rc"))
            return std::atoi(slurp(dir_ + "/rc").c_str());
        pause_briefly();
    }
    return -1;
}

void Tmux::signal(int sig) const {
    int pid = std::atoi(slurp(dir_ + "/pid").c_str());
    // Text without a number gives 0, and kill(0, sig) would signal the test's own process group.
    if (pid > 0) kill(pid, sig);
}

bool Tmux::stty_unchanged() const {
    std::string before = slurp(dir_ + "/stty.before"), after = slurp(dir_ + "/stty.after");
    // Call after wait_exit. Two empty results would compare equal, hence the first test.
    return !before.empty() && before == after;
}

bool Tmux::set_period(int us) {
    keys("F6");
    if (!wait_for("enter acqusition period in uS (60 - 267) :")) return false;
    type(std::to_string(us));
    keys("Enter");
    char shown[32];
    // Padded to three places as the menu shows it: 60 gives "period :  60 uS".
    std::snprintf(shown, sizeof shown, "period : %3d uS", us);
    return wait_for(shown);
}

}  // namespace velkor::test

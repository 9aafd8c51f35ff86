// Runs a terminal program on a pseudo-terminal of its own (80 x 25), types
// keys once a marker has appeared in its output, and waits for it to end:
// the same harness around velkor and around the bare ncurses program, so that
// a whole-process timer compares the two alone.
//
//   ptyrun MARKER KEY... -- COMMAND [ARG...]    KEY: F1..F10, Esc, Enter or text
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string key_bytes(const std::string& k) {
    static const char* const f[] = {"\033OP",   "\033OQ",   "\033OR",   "\033OS",   "\033[15~",
                                    "\033[17~", "\033[18~", "\033[19~", "\033[20~", "\033[21~"};
    if (k.size() >= 2 && k[0] == 'F') {
        int n = std::atoi(k.c_str() + 1);
        if (n >= 1 && n <= 10) return f[n - 1];
    }
    if (k == "Esc") return "\033";
    if (k == "Enter") return "\r";
    return k;
}

}  // namespace

int main(int argc, char** argv) {
    int dashes = 1;
    while (dashes < argc && std::strcmp(argv[dashes], "--") != 0) ++dashes;
    if (dashes < 2 || dashes + 1 >= argc) {
        std::fputs("usage: ptyrun MARKER KEY... -- COMMAND [ARG...]\n", stderr);
        return 2;
    }
    std::string marker = argv[1];
    std::string keys;
    for (int i = 2; i < dashes; ++i) keys += key_bytes(argv[i]);

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("ptyrun: pseudo-terminal");
        return 2;
    }
    winsize ws{25, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &ws);
    std::string slave_name = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int slave = open(slave_name.c_str(), O_RDWR);
        if (slave < 0) _exit(127);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        close(master);
        setenv("TERM", "xterm-256color", 1);
        execvp(argv[dashes + 1], argv + dashes + 1);
        _exit(127);
    }
    // Read everything it writes (a terminal would); type once the marker shows.
    std::string seen;
    bool typed = false;
    char buf[4096];
    for (;;) {
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the program has closed the terminal
        if (typed) continue;
        seen.append(buf, size_t(n));
        if (seen.find(marker) != std::string::npos) {
            if (write(master, keys.data(), keys.size()) != ssize_t(keys.size())) break;
            typed = true;
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

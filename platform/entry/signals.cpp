#include "signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "port/crashflush.h"
#include "services/run/run.h"

namespace velkor::plat {

namespace {

int crash_fd = -1;
termios saved{};
bool have_saved = false;

void on_stop_signal(int sig) { request_stop(sig); }

void on_crash(int sig) {
    // Only async-signal-safe calls here. The trace first: it is what tells
    // what the unit saw up to now.
    write_held_buffers();
    if (crash_fd >= 0) {
        if (have_saved) tcsetattr(crash_fd, TCSANOW, &saved);
        static const char reset[] = "\033[0m\033[?25h\033[?1049l\r\n";
        ssize_t n = write(crash_fd, reset, sizeof reset - 1);
        (void)n;
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void install_signal_handlers(int tty_fd) {
    crash_fd = tty_fd;
    if (tty_fd >= 0) have_saved = tcgetattr(tty_fd, &saved) == 0;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_stop_signal;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    sa.sa_handler = on_crash;
    sa.sa_flags = SA_RESETHAND;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT}) sigaction(s, &sa, nullptr);
}

}  // namespace velkor::plat

#include "signals.h"

#include <signal.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <initializer_list>

#include "port/crashflush.h"
#include "services/run/run.h"
#include "stopsignal.h"

namespace velkor::plat {

namespace {

int crash_fd = -1;
termios saved{};
bool have_saved = false;
pid_t main_thread = 0;

void on_stop_signal(int sig) {
    request_stop(sig);
    // A thread of a library's own (the window's) may take the signal: the
    // main thread must see it too, to leave a wait for an output.
    if (main_thread != 0 && pid_t(syscall(SYS_gettid)) != main_thread)
        syscall(SYS_tgkill, getpid(), main_thread, sig);
}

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
    main_thread = pid_t(syscall(SYS_gettid));
    struct sigaction sa {};
    // Every other signal waits while one is handled; no SA_RESTART, so a
    // stop interrupts a wait.
    sigfillset(&sa.sa_mask);
    sa.sa_handler = on_stop_signal;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&stop_signals(), s) == 1) sigaction(s, &sa, nullptr);
    // What the system sends for a write of ours (a pipe whose reader left, a
    // file at its size limit) is that write's failure: EPIPE, EFBIG.
    sa.sa_handler = SIG_IGN;
    for (int s : {SIGPIPE, SIGXFSZ}) sigaction(s, &sa, nullptr);
    sa.sa_handler = on_crash;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS}) sigaction(s, &sa, nullptr);
}

}  // namespace velkor::plat

// Ways out: Ctrl+C, SIGTERM and SIGHUP end the run through the one orderly
// exit path; a crash restores the terminal as best it can and re-raises.
#pragma once

#include <csignal>

namespace velkor::plat {

extern volatile std::sig_atomic_t pending_signal;

// Installs the handlers. tty_fd is the terminal whose settings a crash (or
// Ctrl+\) puts back (-1: none); call it before the presenter changes them.
void install_signal_handlers(int tty_fd);

// Called wherever the program passes through the platform: a signal that
// arrived ends the run here, with status 128 + its number.
void take_signal();
inline void poll_signal() {
    if (pending_signal) take_signal();
}

}  // namespace velkor::plat

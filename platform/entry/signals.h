// Ways out: Ctrl+C, SIGTERM and SIGHUP ask for the one orderly end of the run
// (services/run.h); a crash writes out the buffered trace, restores the
// terminal as best it can and re-raises.
#pragma once

namespace velkor::plat {

// Installs the handlers. tty_fd is the terminal whose settings a crash (or
// Ctrl+\) puts back (-1: none); call it before the presenter changes them.
void install_signal_handlers(int tty_fd);

}  // namespace velkor::plat

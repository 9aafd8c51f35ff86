// Ways out: every signal whose default would end the process asks instead
// for the one orderly end of the run (stopsignal.h, services/run/run.h); a
// crash writes out the buffered trace, restores the terminal as best it can
// and re-raises; the signals the system sends for a failed write of ours are
// ignored, so that the write fails like any other.
#pragma once

namespace velkor::plat {

// Installs the handlers. tty_fd is the terminal whose settings a crash (or
// Ctrl+\) puts back (-1: none); call it before anything is written and
// before the presenter changes the terminal.
void install_signal_handlers(int tty_fd);

}  // namespace velkor::plat

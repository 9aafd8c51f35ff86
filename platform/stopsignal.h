// A signal that asks the run to end: set by the handlers (entry/signals.h),
// taken by the run at its next safe point (services/run/run.h), and seen by
// every wait for an output (writeall.h), so that no output that has stopped
// taking data holds the end back.
#pragma once

#include <signal.h>

namespace velkor::plat {

// Async-signal-safe. Nothing asked: 0.
void ask_stop(int sig);
int stop_asked();
void clear_stop();

// The signals whose default would end the process and that ask instead for
// the run's orderly end: Ctrl+C, SIGTERM, SIGHUP, the user's and the timers'
// signals, a CPU limit reached, the real-time signals.
const sigset_t& stop_signals();

}  // namespace velkor::plat

// How a run ends, for every way out: the program's exit, F10, a closed
// window, a signal, a terminal that went away. Presenters and services call
// these; only the process entry (or a test harness) decides what ending means.
#pragma once

#include <csignal>
#include <string>

namespace velkor::plat {

// Ends the run with this status through the installed PC's on_exit. Never
// returns.
[[noreturn]] void end_run(int status);

// Asks for the run to end at the next safe point with status 128 + sig.
// Async-signal-safe: the signal handlers call it.
void request_stop(int sig);
// Whether a stop was asked for and not yet taken (the number of its signal).
int stop_requested();
// Takes a requested stop: called wherever the program passes through the
// platform, so a stop never waits for the program to look at the keyboard.
void take_stop();
inline void poll_stop() {
    if (stop_requested()) take_stop();
}

// Some output of the run could not be written (a trace, a log, a saved
// frame): the line goes on the status line now and on standard error once
// the terminal is back, and the run ends with status 1 instead of 0.
void report_lost(const std::string& line);

// Something the operator should know about the run's output that is no
// loss (a trace or a recording that stopped at its limit): the status line
// now, standard error at the end; the status stays.
void report_notice(const std::string& line);

// As report_lost, for output lost as the graphics screen closes (the frame
// saved at the close): where no status line shows beside the text screen,
// closegraph also puts the line there, with "press any key" and a key wait.
void report_lost_on_closing(const std::string& line);
// Called by closegraph on the fresh text screen.
void tell_closing_losses();

// The status a run ends with, given the one asked for and what was lost.
int final_status(int status);

}  // namespace velkor::plat

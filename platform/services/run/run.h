// One start of velkor on the PC: what the status line shows, the report of
// what was lost and noted, the outputs, the presenter, and how the run ends,
// for every way out: the program's exit, F10, a closed window, a signal, a
// terminal that went away. Presenters and services call end_run; only the
// process entry (or a test harness) decides what ending means.
#pragma once

#include <csignal>
#include <functional>
#include <string>

#include "services/outputs/outputs.h"
#include "services/run/report.h"

namespace velkor::plat {

class Presenter;
class SnapshotBoard;

// What a presenter shows outside the PC's screen besides the unit in use
// (which the port names) and the report's note and alert.
struct StatusLine {
    std::string settings;  // what the trace on view is taken with (range, trigger)
    std::string trigger;   // why the trigger as set cannot work, if it cannot
    std::string readout;   // what the screen on view measures (the trace's frequency, levels)
    std::string protocol;  // the first breach of the protocol the simulated unit saw
    int screen = 0;        // the program's screen that is up (platform.h SCREEN_*), 0: none named
};

struct Run {
    StatusLine status;
    RunReport report;
    Outputs outputs;
    Presenter* presenter = nullptr;
    // Where the run publishes what it sees for servers (services/run/publish.h);
    // null: no server asked.
    SnapshotBoard* board = nullptr;
    // How the run ends: the process entry ends the process, a test harness
    // unwinds back to itself. Never returns.
    std::function<void(int)> on_exit;
};

Run& run();
// The run the platform operations serve; its report presents what changes.
void install(Run* run);

// Present now (the program is about to wait or look at the keyboard).
void present();
// Whether whatever presents the PC can show its graphics screen.
bool can_show_graphics();

// Ends the run with this status through the installed run's on_exit. Never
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

// On the fresh text screen of a screen that closed: where no status line
// shows beside it, the losses of the close, each once, then "press any key"
// and a key wait.
void tell_closing_losses();

}  // namespace velkor::plat

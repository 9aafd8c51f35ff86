// The PC the program runs on: its screen models, keyboard, clock, port and
// whatever presents them. The platform operations work on the one installed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "console/textscreen.h"
#include "graphics/framebuffer.h"
#include "keyboard/keyqueue.h"

namespace velkor::plat {

class LineLog;
class Lpt;
class Presenter;
class PortTap;
class Recorder;

// What a presenter may show outside the PC's screen (a status bar), besides
// the unit in use, which the port names.
struct StatusLine {
    std::string note;   // what the program is waiting for, if anything
    std::string alert;  // the last thing that went wrong outside the program (a file not written)
    std::string readout;  // what the screen on view measures (the trace's frequency, levels)
    std::string protocol;  // the first breach of the protocol the simulated unit saw
};

// The voltmeter screen as the console sees it (services/dvmwatch.h): open
// from the clear screen before its first reading to the next clear screen.
struct Voltmeter {
    bool open = false;
    uint64_t cleared_us = 0;  // the last clrscr
    uint64_t opened_us = 0;
    long n = 0;
    double min = 0, max = 0, sum = 0;  // volts since it opened
};

struct Pc {
    Clock clock;
    TextScreen text;
    Framebuffer fb;
    KeyQueue keys;
    StatusLine status;
    Lpt* port = nullptr;
    PortTap* tap = nullptr;  // sees every port access, e.g. the wire trace
    Presenter* presenter = nullptr;
    // How the run ends (see services/run.h): the process entry ends the
    // process, a test harness unwinds back to itself. Never returns.
    std::function<void(int)> on_exit;
    // Where the oscilloscope screen's frames are saved (--save); empty: not saved.
    std::string save_dir;
    // Every pass of the oscilloscope kept (--record), the voltmeter's readings
    // logged (--dvm-log): owned by whoever wired the PC; null: not asked for.
    Recorder* recorder = nullptr;
    LineLog* dvm_log = nullptr;
    Voltmeter dvm;
    // Output of this run that was lost, one line each (services/run.h).
    std::vector<std::string> losses;
    // What else the end of the run repeats on standard error (services/run.h).
    std::vector<std::string> notices;
    // Lost as the graphics screen closed, to be told on the text screen.
    std::vector<std::string> closing_losses;
};

Pc& pc();
void install(Pc* pc);

// Present now (the program is about to wait or look at the keyboard).
void present();
// Whether whatever presents the PC can show its graphics screen.
bool can_show_graphics();

}  // namespace velkor::plat

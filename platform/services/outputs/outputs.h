// What a run writes besides the PC's screen, as the options asked for it:
// owned by whoever wired the run; empty or null: not asked for.
#pragma once

#include <cstdint>
#include <string>

namespace velkor::plat {

class LineLog;
class Recorder;
struct FormatTable;

// The voltmeter screen as the console sees it (services/outputs/dvmwatch.h):
// open from the clear screen before its first reading to the next clear screen.
struct Voltmeter {
    bool open = false;
    uint64_t cleared_us = 0;  // the last clrscr
    uint64_t opened_us = 0;
    long n = 0;
    double min = 0, max = 0, sum = 0;  // volts since it opened
};

struct Outputs {
    // Where the oscilloscope screen's frames are saved (--save).
    std::string save_dir;
    // The formats those frames are written in, as the wiring hands them in.
    const FormatTable* formats = nullptr;
    // Every pass of the oscilloscope kept (--record).
    Recorder* recorder = nullptr;
    // The voltmeter's readings logged (--dvm-log), and their statistics.
    LineLog* dvm_log = nullptr;
    Voltmeter dvm;
};

}  // namespace velkor::plat

// What the run has seen, for servers that answer from other threads (the
// metrics endpoint, the SCPI server): the last trace with its measurements,
// the voltmeter's last reading, the settings, the counts. The run publishes
// a fresh copy at each change; a reader takes the latest and never makes the
// run wait: the lock is held only to swap or to copy one pointer, and
// nothing is built under it.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "services/outputs/measure.h"

namespace velkor::plat {

// The last pass the oscilloscope drew, as the status line measured it.
struct TraceSeen {
    uint64_t pass = 0;  // 1 for the run's first pass, one more each pass after
    std::array<uint8_t, 640> codes{};  // column 0 first; 127 is 0 V
    int trigcol = 0;                   // the column of time 0
    int period_us = 0;                 // the period it was taken at
    double range_v = 0;                // the full scale the unit answered: 12, 6 or 2.4
    double seen_unix_s = 0;            // wall clock, seconds since 1970
    uint64_t seen_us = 0;              // the PC's clock
    Measurements measured;             // no frequency where the status line says "--"
};

// The voltmeter's last reading. Once its screen has closed the reading is
// the last one seen, not the voltage now: open tells which.
struct ReadingSeen {
    bool any = false;  // a reading was seen in this run
    bool open = false;  // the voltmeter screen is up now
    double volts = 0;
    int code = 0;
    double range_v = 0;
    bool over_range = false;
    uint64_t readings = 0;  // every reading of the run, over every opening
    double seen_unix_s = 0;
    uint64_t seen_us = 0;
};

// The settings as the scope last said them (tracesettings), the period of
// its last trace and the port the program last wrote to.
struct SettingsSeen {
    bool any = false;  // the scope has said them at least once
    int mode = 0;      // 0 CONTINOUS, 1 SINGLE, 2 NORM
    double trigger_level_v = 0;
    bool rising = true;
    int position = 4;             // eighths of the trace, 0 to 7
    bool level_in_range = true;   // false: the trigger cannot fire, the capture runs free
    int period_us = 0;            // of the last trace; 0: no trace yet
    double range_v = 0;           // the range the unit last answered, trace or reading; 0: none yet
    uint16_t port = 0;            // the data register the program talks to; 0: none yet
};

struct CountsSeen {
    uint64_t passes = 0;
    uint64_t frames_saved = 0;     // --save
    uint64_t frames_recorded = 0;  // --record
    uint64_t losses = 0;           // every output lost, each time
};

struct RunSnapshot {
    uint64_t generation = 0;  // one more at each publish
    std::shared_ptr<const TraceSeen> trace;  // null: no pass yet
    ReadingSeen dvm;
    SettingsSeen settings;
    CountsSeen counts;
    bool unit_responding = false;  // the last exchange with the unit was answered
    int screen = 0;                // platform.h's SCREEN_* on view; 0: none named
    double start_unix_s = 0;
    std::string version;
    std::string unit;       // "sim", "hw" or "none"
    std::string unit_name;  // as the status line names it
};

// The one place the run's snapshots pass through. The run's thread alone
// changes the draft and publishes; any thread reads.
class SnapshotBoard {
public:
    SnapshotBoard();

    // The run's side.
    RunSnapshot& draft() { return draft_; }
    // The draft as the latest snapshot, for every reader from now on.
    void publish();

    // The readers' side: the latest snapshot published (never null).
    std::shared_ptr<const RunSnapshot> latest() const;
    // The latest once it is newer than generation, or whatever is latest
    // when the time is up.
    std::shared_ptr<const RunSnapshot> wait_newer(uint64_t generation, std::chrono::milliseconds timeout) const;
    // The latest once it holds a pass after pass, or whatever is latest
    // when the time is up.
    std::shared_ptr<const RunSnapshot> wait_pass(uint64_t pass, std::chrono::milliseconds timeout) const;

private:
    RunSnapshot draft_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::shared_ptr<const RunSnapshot> latest_;
};

// The wall clock, in seconds since 1970, as the snapshot times what it saw.
double unix_now();

}  // namespace velkor::plat

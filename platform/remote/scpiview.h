// What a SCPI session asks of the run: what it saw last (a copy, taken on
// the server's thread), and orders that the run carries out through the
// program's own keys, each done or failed with a reason.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "remote/scpierror.h"
#include "services/run/snapshot.h"

namespace velkor::plat::scpi {

// The settings as the menu lists them.
struct MenuSettings {
    int mode = 0;  // 0 CONTINOUS, 1 SINGLE, 2 NORM
    double level = 0;
    bool rising = true;
    int position = 4;
    int period_us = 100;
};

struct Seen {
    std::shared_ptr<const RunSnapshot> run;  // the last trace, reading and range (never null)
    MenuSettings settings;
    std::optional<int> period_sent_us;  // the period of the last word sent to the unit (F6)
};

// What the run is asked to do, as a person would at its keys.
struct Order {
    enum class Kind { Mode, Level, Slope, Position, Period, Reset, Digitize, Run, Stop, Read };
    Kind kind;
    double number = 0;  // Level: volts; Position, Period: the value; Mode: 0..2; Slope: 1 rising
};

// An order under way: the run sets the outcome, then done.
struct Job {
    Order order;
    explicit Job(Order o) : order(o) {}
    std::atomic<bool> done{false};
    std::atomic<bool> abandoned{false};  // the session stopped waiting: not to be started any more
    Error error;                          // set before done
    double value = 0;                     // Read: the volts read
};

class Instrument {
public:
    virtual ~Instrument() = default;
    virtual Seen seen() = 0;
    // Hands the order to the run; the job reports back through done.
    virtual std::shared_ptr<Job> start(Order order) = 0;
};

}  // namespace velkor::plat::scpi

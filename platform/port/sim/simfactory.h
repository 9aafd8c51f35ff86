// Builds the simulated unit from --signal and --range.
#pragma once

#include <memory>
#include <string>

#include "formats/table.h"
#include "port/sim/signalparse.h"
#include "port/sim/simunit.h"
#include "port/sim/source.h"
#include "port/sim/streamreplay.h"

namespace velkor::plat {

// How a recording is read: by which formats, and how it streams while it
// plays. From the formats alone, it streams as a test on a virtual clock
// needs (the sampling waits for the reader; nothing told).
struct ReplayIo {
    ReplayIo(const FormatTable& f, StreamReading r = {}) : formats(&f), reading(r) {}
    const FormatTable* formats;
    StreamReading reading;
};

// The unit's input: a generator, or a recording opened now, so that a file
// that cannot be replayed is refused before anything else starts (from what
// its header or directory says). Nothing, and error one line naming the
// file and its fault.
std::shared_ptr<const SignalSource> make_signal_source(const SignalInput& input, const ReplayIo& io,
                                                       std::string& error);

// Nothing, and error one line, only when a recording cannot be replayed.
std::unique_ptr<SimUnit> make_sim_unit(const SignalInput& input, RangeSwitch range, const ReplayIo& io,
                                       std::string& error);

}  // namespace velkor::plat

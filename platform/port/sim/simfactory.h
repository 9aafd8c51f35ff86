// Builds the simulated unit from --signal and --range.
#pragma once

#include <memory>
#include <string>

#include "formats/table.h"
#include "port/sim/signalparse.h"
#include "port/sim/simunit.h"
#include "port/sim/source.h"

namespace velkor::plat {

// The unit's input: a generator, or a recording read by formats now, so that
// a bad file is refused before anything else starts. Nothing, and error one
// line naming the file and its fault.
std::shared_ptr<const SignalSource> make_signal_source(const SignalInput& input, const FormatTable& formats,
                                                       std::string& error);

// Nothing, and error one line, only when a recording cannot be read.
std::unique_ptr<SimUnit> make_sim_unit(const SignalInput& input, RangeSwitch range, const FormatTable& formats,
                                       std::string& error);

}  // namespace velkor::plat

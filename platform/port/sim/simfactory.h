// Builds the simulated unit from --signal and --range.
#pragma once

#include <memory>
#include <string>

#include "port/sim/simunit.h"
#include "port/sim/source.h"

namespace velkor::plat {

// The unit's input from --signal: a generator, or a recording read whole
// now, so that a bad file is refused before anything else starts. Nothing,
// and error one line naming the bad part or the file and its fault.
std::shared_ptr<const SignalSource> make_signal_source(const std::string& signal, std::string& error);

// Empty strings mean the defaults. Returns nothing and sets error to one line
// naming the bad part of the text.
std::unique_ptr<SimUnit> make_sim_unit(const std::string& signal, const std::string& range,
                                       std::string& error);

}  // namespace velkor::plat

// --signal KIND[,freq=HZ][,amp=V][,offset=V][,noise=V] and --range 12|6|2.4.
#pragma once

#include <optional>
#include <string>

#include "port/sim/simunit.h"
#include "port/sim/waveform.h"

namespace velkor::plat {

// Empty text gives the defaults. On a bad kind, key or number: nothing, and
// error is one line naming it.
std::optional<SignalSpec> parse_signal(const std::string& text, std::string& error);
std::optional<RangeSwitch> parse_range(const std::string& text, std::string& error);

}  // namespace velkor::plat

// --signal KIND[,freq=HZ][,amp=V][,offset=V][,noise=V], --signal
// file=PATH[,loop=0|1][,amp=V][,offset=V] and --range 12|6|2.4.
#pragma once

#include <optional>
#include <string>

#include "port/sim/simunit.h"
#include "port/sim/waveform.h"

namespace velkor::plat {

// A recording as the input: the file, and what is done with its samples.
struct ReplaySpec {
    std::string path;  // up to the first comma
    bool loop = true;  // at the end: start again, or hold the last value
    double amp_v = 1.0;     // each sample times this (audio: volts of full scale)
    double offset_v = 0.0;  // then this added
};

// Whether the text names a recording rather than a generator.
bool is_replay(const std::string& text);

// Empty text gives the defaults. On a bad kind, key or number: nothing, and
// error is one line naming it.
std::optional<SignalSpec> parse_signal(const std::string& text, std::string& error);
std::optional<ReplaySpec> parse_replay(const std::string& text, std::string& error);
std::optional<RangeSwitch> parse_range(const std::string& text, std::string& error);

}  // namespace velkor::plat

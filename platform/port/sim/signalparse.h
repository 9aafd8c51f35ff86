// --signal KIND[,freq=HZ][,amp=V][,offset=V][,noise=V], --signal
// file=PATH[,loop=0|1][,amp=V][,offset=V] and --range 12|6|2.4.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

// The unit's input as --signal gives it: a generator, or a recording to read.
using SignalInput = std::variant<SignalSpec, ReplaySpec>;

// The range switch's positions by the names --range takes.
struct RangeName {
    std::string_view name;
    RangeSwitch range;
};
inline constexpr RangeName range_names[] = {
    {"12", RangeSwitch::V12}, {"6", RangeSwitch::V6}, {"2.4", RangeSwitch::V2_4}};

// Whether the text names a recording rather than a generator.
bool is_replay(const std::string& text);

// Empty text gives the defaults. On a bad kind, key or number: nothing, and
// error is one line naming it.
std::optional<SignalSpec> parse_signal(const std::string& text, std::string& error);
std::optional<ReplaySpec> parse_replay(const std::string& text, std::string& error);
std::optional<RangeSwitch> parse_range(const std::string& text, std::string& error);

// A generator or a recording, whichever the text names; the recording's file
// is not read here.
std::optional<SignalInput> parse_input(const std::string& text, std::string& error);

}  // namespace velkor::plat

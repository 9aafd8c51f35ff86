// The process's own options. The program proper takes no arguments; these
// choose how the PC reaches the world.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velkor::plat {

struct Options {
    bool help = false;
    bool version = false;
    bool list_ports = false;
    bool raw_io = false;
    std::string unit = "sim";         // sim | none | hw
    std::string signal;               // simulated unit's input, e.g. "sine,freq=50" or "file=tone.wav"
    std::string range;                // simulated unit's range switch: 12 | 6 | 2.4
    std::string wire_trace;           // VCD file of every port access
    uint64_t wire_trace_max = 0;      // the size it stops at
    std::string save_dir;             // where the scope's frames are saved
    std::string record_dir;           // where every pass of the scope is kept
    long record_max = 1000;           // the most frames a recording keeps
    std::string dvm_log;              // CSV file the voltmeter's readings are appended to
    std::string display = "terminal"; // terminal | window
};

// Parses argv; on a bad option returns nothing and sets error to one line
// naming it.
std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error);

extern const char* const usage;

}  // namespace velkor::plat

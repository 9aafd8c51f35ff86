// A recording's samples as the readers give them, at the file's own rate. Every
// reader takes a file's bytes and holds no state of its own, so any bytes may
// be fed to it; on a fault it gives nothing and one line saying what is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velkor::plat {

using Bytes = std::span<const uint8_t>;

// Samples as the file gives them: volts, or for audio its full scale +-1.
// The rate is exact as a fraction: `samples` of them every `per_us`
// microseconds (a CSV's period in microseconds, a sample rate in hertz).
struct Recording {
    std::vector<float> samples;
    uint64_t rate_samples = 0;
    uint64_t rate_per_us = 1;
};

// A recording read whole into memory (a frame CSV, or a file read at once
// rather than streamed) is refused past this many samples.
inline constexpr uint64_t max_recording_samples = uint64_t(1) << 26;

// What is wrong with a file, as the readers say it.
namespace bad {
inline constexpr const char* unknown = "not a recording velkor reads";
inline constexpr const char* no_analog = "no analog channel";
inline constexpr const char* no_rate = "no sample rate";
inline constexpr const char* zero_rate = "zero sample rate";
inline constexpr const char* no_samples = "no samples";
}  // namespace bad

using RecordingReader = std::optional<Recording> (*)(Bytes file, std::string& error);

}  // namespace velkor::plat

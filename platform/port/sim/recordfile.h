// Reading a recording for the simulated unit's input: velkor's own frame
// CSV, a sigrok session (srzip), or an audio file (WAV, FLAC, OGG...). Each
// reader takes the file's bytes and holds no state of its own, so any bytes
// may be fed to it; on a fault it gives nothing and one line saying what is
// wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "port/sim/recording.h"

namespace velkor::plat {

// What is wrong with a file, as the readers say it.
namespace bad {
inline constexpr const char* unknown = "not a recording velkor reads";
inline constexpr const char* no_analog = "no analog channel";
inline constexpr const char* no_rate = "no sample rate";
inline constexpr const char* zero_rate = "zero sample rate";
inline constexpr const char* no_samples = "no samples";
}  // namespace bad

using Bytes = std::span<const uint8_t>;

// scope-NNNN.csv: the volts column, one sample per row, the rate from the
// step of time_us.
std::optional<Recording> read_scope_csv(Bytes file, std::string& error);
// A sigrok session: its first analog channel, at the samplerate of its metadata.
std::optional<Recording> read_srzip(Bytes file, std::string& error);
// Anything libsndfile reads: the first channel, full scale +-1.
std::optional<Recording> read_audio(Bytes file, std::string& error);

// Whichever of the three the bytes are.
std::optional<Recording> read_recording(Bytes file, std::string& error);

// Files past this size are refused before they are read.
inline constexpr uint64_t max_recording_bytes = uint64_t(256) << 20;

// The file at path, read whole; error starts with the path.
std::optional<Recording> load_recording(const std::string& path, std::string& error);

}  // namespace velkor::plat

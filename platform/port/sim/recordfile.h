// Loading a recording for the simulated unit's input: velkor's own frame
// CSV, a sigrok session (srzip), or an audio file (WAV, FLAC, OGG...), read
// by whichever of the formats handed in the bytes are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "formats/recording.h"
#include "formats/table.h"

namespace velkor::plat {

// Whichever of the three the bytes are.
std::optional<Recording> read_recording(const FormatTable& formats, Bytes file, std::string& error);

// Files past this size are refused before they are read.
inline constexpr uint64_t max_recording_bytes = uint64_t(256) << 20;

// The file at path, read whole; error starts with the path.
std::optional<Recording> load_recording(const FormatTable& formats, const std::string& path, std::string& error);

}  // namespace velkor::plat

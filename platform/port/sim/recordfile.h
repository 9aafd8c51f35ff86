// Opening a recording for the simulated unit's input: velkor's own frame CSV
// (read whole: it is small), a sigrok session (srzip) or an audio file (WAV,
// FLAC, OGG...) as a stream, by whichever of the formats handed in the
// file's first bytes name. What the file is comes from its header or its
// directory; no sample of a stream is read here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "formats/samples.h"
#include "formats/stream.h"
#include "formats/table.h"

namespace velkor::plat {

struct RecordingFile {
    std::optional<Recording> held;          // a frame CSV
    std::unique_ptr<SampleStream> stream;   // anything else
};

// A frame CSV past this size is refused before it is read.
inline constexpr uint64_t max_frame_csv_bytes = uint64_t(256) << 20;

// The file at path; nothing and error (starting with the path) when it is
// no recording velkor can replay.
std::optional<RecordingFile> open_recording(const FormatTable& formats, const std::string& path, std::string& error);

}  // namespace velkor::plat

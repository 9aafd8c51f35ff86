// An audio file (WAV, FLAC, OGG and whatever else libsndfile reads) as a
// recording: its first channel, full scale +-1, at its sample rate. Needs
// libsndfile: built into the formats module.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "formats/samples.h"
#include "formats/stream.h"

namespace velkor::plat {

// From the header: refused when it gives no channel, no rate or no frames.
std::unique_ptr<SampleStream> open_audio(std::unique_ptr<ByteSource> bytes, std::string& error);

// The whole file at once.
std::optional<Recording> read_audio(Bytes file, std::string& error);

}  // namespace velkor::plat

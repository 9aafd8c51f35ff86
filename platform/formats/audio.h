// An audio file (WAV, FLAC, OGG and whatever else libsndfile reads) as a
// recording: its first channel, full scale +-1, at its sample rate. Needs
// libsndfile: built into the formats module.
#pragma once

#include <optional>
#include <string>

#include "formats/recording.h"

namespace velkor::plat {

std::optional<Recording> read_audio(Bytes file, std::string& error);

}  // namespace velkor::plat

// The readers of recordings that need a library of their own (libzip for
// sigrok sessions, libsndfile for audio) as a loadable module: the program
// looks this table up by its name.
#pragma once

#include "port/sim/recordfile.h"

namespace velkor::plat {

struct RecordingReaders {
    std::optional<Recording> (*srzip)(Bytes file, std::string& error);
    std::optional<Recording> (*audio)(Bytes file, std::string& error);
};

constexpr const char* recordings_module_file = "velkor-recordings.so";
constexpr const char* recordings_module_entry = "velkor_recording_readers";

}  // namespace velkor::plat

// The formats that need a library of their own (libsndfile, for audio files),
// as the formats module exports them: one table under one C name, found with
// dlsym.
#pragma once

#include <string>

#include "formats/samples.h"
#include "formats/stream.h"

namespace velkor::plat {

struct ModuleFormats {
    StreamOpener open_audio;
};

constexpr const char* formats_module_file = "velkor-formats.so";
constexpr const char* formats_module_entry = "velkor_module_formats";
// The versions of its libraries, one line (for --version).
constexpr const char* formats_module_versions = "velkor_formats_versions";

}  // namespace velkor::plat

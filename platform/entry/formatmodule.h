// The file formats that need a library of their own (libzip for sigrok
// sessions, read and written; libsndfile for audio) as a loadable module:
// the program looks this table up by its name.
#pragma once

#include <string>

#include "port/sim/recordfile.h"
#include "formats/srzipwrite.h"

namespace velkor::plat {

struct FileFormats {
    std::optional<Recording> (*read_srzip)(Bytes file, std::string& error);
    std::optional<Recording> (*read_audio)(Bytes file, std::string& error);
    bool (*encode_srzip)(const FrameColumns& cols, std::string& out, std::string& error);
};

constexpr const char* formats_module_file = "velkor-formats.so";
constexpr const char* formats_module_entry = "velkor_file_formats";

}  // namespace velkor::plat

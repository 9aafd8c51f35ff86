// velkor's stand-ins for the formats that need libzip or libsndfile: they
// load the formats module the first time a run reads or writes one of those
// files, so that a run that replays no recording and saves no frame maps
// neither library, nor what they pull in (libcrypto, the audio codecs). The
// tests link the formats themselves.
#include <string>

#include "entry/formatmodule.h"
#include "entry/module.h"

namespace velkor::plat {
namespace {

const FileFormats* formats(std::string& error) {
    static std::string failed;
    static const FileFormats* loaded = static_cast<const FileFormats*>(
        module_entry("formats module", formats_module_file, formats_module_entry, failed));
    if (!loaded) error = failed;
    return loaded;
}

}  // namespace

std::optional<Recording> read_srzip(Bytes file, std::string& error) {
    const FileFormats* f = formats(error);
    return f ? f->read_srzip(file, error) : std::nullopt;
}

std::optional<Recording> read_audio(Bytes file, std::string& error) {
    const FileFormats* f = formats(error);
    return f ? f->read_audio(file, error) : std::nullopt;
}

bool encode_srzip(const FrameColumns& cols, std::string& out, std::string& error) {
    const FileFormats* f = formats(error);
    return f && f->encode_srzip(cols, out, error);
}

}  // namespace velkor::plat

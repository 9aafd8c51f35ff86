// velkor's readers of sigrok sessions and audio files: they load the
// recordings module the first time a run reads one of those, so that a run
// that replays none maps neither libzip nor libsndfile, nor what they pull in
// (libcrypto, the audio codecs). The tests link the readers themselves.
#include <string>

#include "entry/module.h"
#include "port/sim/recordmodule.h"

namespace velkor::plat {
namespace {

const RecordingReaders* readers(std::string& error) {
    static std::string failed;
    static const RecordingReaders* loaded = static_cast<const RecordingReaders*>(
        module_entry("recordings module", recordings_module_file, recordings_module_entry, failed));
    if (!loaded) error = failed;
    return loaded;
}

}  // namespace

std::optional<Recording> read_srzip(Bytes file, std::string& error) {
    const RecordingReaders* r = readers(error);
    return r ? r->srzip(file, error) : std::nullopt;
}

std::optional<Recording> read_audio(Bytes file, std::string& error) {
    const RecordingReaders* r = readers(error);
    return r ? r->audio(file, error) : std::nullopt;
}

}  // namespace velkor::plat

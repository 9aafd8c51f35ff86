#include "formats/recordkind.h"

#include <cstring>
#include <string_view>

#include "formats/framecsv.h"
#include "formats/zipread.h"

namespace velkor::plat {
namespace {

bool starts_with(Bytes file, std::string_view magic) {
    return file.size() >= magic.size() && std::memcmp(file.data(), magic.data(), magic.size()) == 0;
}

// Audio containers by their first bytes: such a file is never searched for a
// zip directory at its end, which would read the tail of a long recording (a
// slow or stalled read) before a sample plays.
bool audio_magic(Bytes first) {
    for (std::string_view magic : {"RIFF", "RIFX", "RF64", "FORM", "fLaC", "OggS", "caff", ".snd", "dns.",
                                   "riff", "wvpk", "MAC ", "ID3"})
        if (starts_with(first, magic)) return true;
    return false;
}

}  // namespace

RecordingKind recording_kind(ByteSource& bytes, bool& read_failed) {
    read_failed = false;
    uint8_t head[32] = {};
    const int64_t n = bytes.read_at(0, head);
    if (n < 0) {
        read_failed = true;
        return RecordingKind::audio;
    }
    const Bytes first(head, size_t(n));
    // A spreadsheet saving a frame CSV as "CSV UTF-8" puts a byte-order mark first.
    const Bytes text = starts_with(first, "\xEF\xBB\xBF") ? first.subspan(3) : first;
    if (starts_with(text, frame_csv_header)) return RecordingKind::frame_csv;
    if (starts_with(first, "PK\x03\x04") || starts_with(first, "PK\x05\x06")) return RecordingKind::session;
    if (!audio_magic(first) && find_zip_directory(bytes))
        return RecordingKind::session;
    return RecordingKind::audio;
}

}  // namespace velkor::plat

/*
 * Sorts a file by its kind, then either parses it whole into samples or hands its bytes to a
 * reader that streams them. Inner failures carry only the reason; the path is put in front once,
 * at the end.
 */
#include "port/sim/recordfile.h"

#include <vector>

#include "formats/recordkind.h"
#include "port/sim/filebytes.h"

namespace velkor::plat {
namespace {

std::optional<RecordingFile> open_file(const FormatTable& formats, const std::string& path, std::string& error) {
    auto bytes = FileBytes::open(path, error);
    if (!bytes) return std::nullopt;
    bool read_failed = false;
    const RecordingKind kind = recording_kind(*bytes, read_failed);
    if (read_failed) {
        error = bytes->fault();
        return std::nullopt;
    }
    RecordingFile f;
    if (kind == RecordingKind::frame_csv) {
        // Exactly 268435456 bytes still pass; the shift turns that limit into the message's 256.
        if (bytes->size() > max_frame_csv_bytes) {
            error = "too large for a frame CSV (over " + std::to_string(max_frame_csv_bytes >> 20) + " MiB)";
            return std::nullopt;
        }
        std::vector<uint8_t> text(size_t(bytes->size()));
        int64_t got = bytes->read_at(0, text);
        if (got < 0) {
            error = bytes->fault();
            return std::nullopt;
        }
        // A file that shrank since opening gives fewer bytes; uncut, the parser would see trailing
        // zeros.
        text.resize(size_t(got));
        f.held = formats.read_scope_csv(text, error);
        if (!f.held) return std::nullopt;
        return f;
    }
    // Any remaining kind but a session goes to open_audio; bytes is moved from, so don't use it
    // afterwards.
    f.stream = (kind == RecordingKind::session ? formats.open_srzip : formats.open_audio)(
        std::move(bytes), error);
    if (!f.stream) return std::nullopt;
    return f;
}

}  // namespace

std::optional<RecordingFile> open_recording(const FormatTable& formats, const std::string& path, std::string& error) {
    auto f = open_file(formats, path, error);
    if (!f) error = path + ": " + error;
    return f;
}

}  // namespace velkor::plat

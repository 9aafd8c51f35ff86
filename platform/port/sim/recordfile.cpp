/*
 * Chooses a reader by a file's first bytes and hands the file to it. open_file looks at up to 32
 * bytes, then either loads the whole text for the CSV reader or passes the open file on to a
 * stream opener. On success it fills just one of RecordingFile's two fields. open_recording puts
 * the path before whatever reason came back.
 */
#include "port/sim/recordfile.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "formats/framecsv.h"
#include "port/sim/filebytes.h"

namespace velkor::plat {
namespace {

bool starts_with(Bytes file, std::string_view magic) {
    return file.size() >= magic.size() && std::memcmp(file.data(), magic.data(), magic.size()) == 0;
}

std::optional<RecordingFile> open_file(const FormatTable& formats, const std::string& path, std::string& error) {
    auto bytes = FileBytes::open(path, error);
    if (!bytes) return std::nullopt;
    uint8_t head[32] = {};
    int64_t n = bytes->read_at(0, head);
    if (n < 0) {
        error = bytes->fault();
        return std::nullopt;
    }
    // A file under 32 bytes gives a shorter view; an empty one matches neither zip signature.
    Bytes first(head, size_t(n));
    RecordingFile f;
    // A spreadsheet saving a frame CSV as "CSV UTF-8" puts a byte-order mark first.
    Bytes text = starts_with(first, "\xEF\xBB\xBF") ? first.subspan(3) : first;
    if (starts_with(text, frame_csv_header)) {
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
        // The file may have shrunk since it was opened, so the buffer is cut to what was really
        // read.
        text.resize(size_t(got));
        f.held = formats.read_scope_csv(text, error);
        if (!f.held) return std::nullopt;
        return f;
    }
    // The second signature is the end record, with which an archive without entries begins.
    bool zip = starts_with(first, "PK\x03\x04") || starts_with(first, "PK\x05\x06");
    f.stream = (zip ? formats.open_srzip : formats.open_audio)(std::move(bytes), error);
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

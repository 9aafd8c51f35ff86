#include "port/sim/recordfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "formats/framecsv.h"

namespace velkor::plat {
namespace {

bool starts_with(Bytes file, std::string_view magic) {
    return file.size() >= magic.size() && std::memcmp(file.data(), magic.data(), magic.size()) == 0;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The whole file, or nothing and error.
std::optional<std::vector<uint8_t>> slurp(const std::string& path, std::string& error) {
    // Without blocking: a FIFO with no writer would hold the start for ever.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        error = std::strerror(EISDIR);
        return std::nullopt;
    }
    // A recording is read whole before the run: only a file has an end to
    // wait for.
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file (a recording is read whole from a file)";
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) return bytes;
        if (bytes.size() + size_t(n) > max_recording_bytes) {
            error = "too large for a recording (over " + std::to_string(max_recording_bytes >> 20) + " MiB)";
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

}  // namespace

std::optional<Recording> read_recording(const FormatTable& formats, Bytes file, std::string& error) {
    if (starts_with(file, "PK\x03\x04") || starts_with(file, "PK\x05\x06")) return formats.read_srzip(file, error);
    // A spreadsheet saving a frame CSV as "CSV UTF-8" puts a byte-order mark first.
    Bytes text = starts_with(file, "\xEF\xBB\xBF") ? file.subspan(3) : file;
    if (starts_with(text, frame_csv_header)) return formats.read_scope_csv(file, error);
    return formats.read_audio(file, error);
}

std::optional<Recording> load_recording(const FormatTable& formats, const std::string& path, std::string& error) {
    auto bytes = slurp(path, error);
    std::optional<Recording> rec;
    if (bytes) rec = read_recording(formats, *bytes, error);
    if (!rec) error = path + ": " + error;
    return rec;
}

}  // namespace velkor::plat

/*
 * Turns a key file into script steps in two stages: the whole file is read into memory under a
 * size bound, then each line loses its comment and goes to parse_key_script. The descriptor is
 * closed before parsing starts, so parsing works on memory alone. Steps are appended line by line,
 * so a bad line leaves those of the lines before it in the caller's list.
 */
#include "keyboard/keysfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace velkor::plat {
namespace {

// Up to one byte past the bound, so that a file that grew is seen as too long.
int read_bounded(int fd, std::string& text) {
    text.resize(max_keys_file_bytes + 1);
    size_t got = 0;
    while (got < text.size()) {
        // A read may return fewer bytes than asked, so each one continues at got until end of file
        // or a full buffer.
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        got += size_t(n);
    }
    text.resize(got);
    return 0;
}

// The line up to a # outside quotes, which begins a comment.
std::string_view without_comment(std::string_view line) {
    // Quotes are tracked per line: "a#b" F1 # go keeps "a#b" F1, and an unclosed quote keeps every
    // later #.
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == '#' && !quoted) return line.substr(0, i);
    }
    return line;
}

}  // namespace

bool read_keys_file(const std::string& path, KeySteps& into, std::string& error) {
    const std::string named = "--keys-file " + path + ": ";
    // Not blocking: a FIFO with no writer is refused below, not waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = named + std::strerror(errno);
        return false;
    }
    struct stat st;
    std::string text;
    int err = ::fstat(fd, &st) != 0 ? errno : 0;
    if (!err && !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = named + "not a regular file";
        return false;
    }
    if (!err && uint64_t(st.st_size) <= max_keys_file_bytes) err = read_bounded(fd, text);
    ::close(fd);
    // err holds the errno saved before close, which may change it.
    if (err) {
        error = named + std::strerror(err);
        return false;
    }
    if (uint64_t(st.st_size) > max_keys_file_bytes || text.size() > max_keys_file_bytes) {
        error = named + "larger than " + std::to_string(max_keys_file_bytes >> 20) + " MiB";
        return false;
    }
    std::string_view rest = text;
    for (int n = 1; !rest.empty(); ++n) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // With F1, newline, F2, end is 2 and three bytes go; the last line needs no newline.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        std::string why;
        if (!parse_key_script(without_comment(line), into, why)) {
            error = "bad --keys-file " + path + " line " + std::to_string(n) + ": " + why;
            return false;
        }
    }
    into.shrink_to_fit();
    return true;
}

}  // namespace velkor::plat

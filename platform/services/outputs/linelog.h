// A file of lines that is data: created when missing, appended to, never
// truncated; each line goes out in one write, so a crash leaves whole lines.
#pragma once

#include <string>
#include <string_view>

namespace velkor::plat {

class LineLog {
public:
    LineLog() = default;
    ~LineLog() { close(); }
    LineLog(const LineLog&) = delete;
    LineLog& operator=(const LineLog&) = delete;

    // Opens path for appending; header goes in first when the file is new
    // or empty. False with error ("path: reason").
    bool open(const std::string& path, std::string_view header, std::string& error);
    // One write of the whole line; one that could write only part is cut
    // back off, so the file never ends in half a line.
    bool append(std::string_view line, std::string& error);
    // To the disk, not only to the kernel.
    bool sync(std::string& error);
    void close();
    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    bool fail(std::string& error, int err);

    std::string path_;
    int fd_ = -1;
};

}  // namespace velkor::plat

// A file of lines that is data: created when missing, appended to, never
// truncated; each line goes out in one write, so a crash leaves whole lines,
// and two writers' lines never mix inside a line.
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

    // Whether another run may append to the same file meanwhile.
    enum class Share { Shared, ThisRunOnly };

    // Opens path for appending; header goes in first when the file is new
    // or empty. ThisRunOnly refuses a file another run holds. False with
    // error ("path: reason").
    bool open(const std::string& path, std::string_view header, std::string& error, Share share = Share::Shared);
    // The same for a file named inside the directory dirfd, never through a
    // symbolic link; shown is its name in what error says.
    bool open_in(int dirfd, const std::string& name, const std::string& shown, std::string_view header,
                 std::string& error);
    // One write of the whole line; one that could write only part is cut
    // back off, so the file never ends in half a line. A file that was
    // removed meanwhile fails: what it is given reaches no one.
    bool append(std::string_view line, std::string& error);
    // To the disk, not only to the kernel (a pipe or a FIFO has no disk:
    // what it took was delivered).
    bool sync(std::string& error);
    void close();
    bool is_open() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    bool start(int fd, std::string_view header, Share share, std::string& error);
    bool fail(std::string& error, int err);
    bool fail(std::string& error, const char* reason);

    std::string path_;
    int fd_ = -1;
};

}  // namespace velkor::plat

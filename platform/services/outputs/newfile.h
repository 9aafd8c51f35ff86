// A file that is created new, written whole, or not left behind at all.
#pragma once

#include <string>
#include <string_view>

namespace velkor::plat {

class NewFile {
public:
    NewFile() = default;
    // A file that was created but not kept is removed.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates path, failing when anything has that name already (error()
    // is then EEXIST).
    bool create(const std::string& path);
    // Every byte, or false.
    bool write(std::string_view bytes);
    // Closes it, checking the close too (a file system may report a lost
    // write only there).
    bool close();
    // The file stays.
    void keep() { kept_ = created_; }

    const std::string& path() const { return path_; }
    int error() const { return errno_; }
    // "path: reason" for the last failure.
    std::string why() const;

private:
    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool kept_ = false;
    int errno_ = 0;
};

}  // namespace velkor::plat

// A fresh directory of a test's own, made the current directory for its
// life, with a VELKOR.CFG in it unless told otherwise (nullptr: no file).
#pragma once

#include <string>

namespace velkor::test {

class WorkDir {
public:
    explicit WorkDir(const char* cfg = "278\n");
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string back_;
};

}  // namespace velkor::test

// Runs a test in a fresh directory holding the configuration file a run
// starts from, as the program reads it from its current directory.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace velkor::test {

inline std::string fresh_dir(const char* what) {
    std::string tmpl = std::string("/tmp/velkor-") + what + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) return "/tmp";
    std::ofstream(tmpl + "/VELKOR.CFG") << "278\n";
    return tmpl;
}

class InFreshDir {
public:
    InFreshDir() : old_(std::filesystem::current_path()), dir_(fresh_dir("cwd")) {
        std::filesystem::current_path(dir_);
    }
    ~InFreshDir() {
        std::filesystem::current_path(old_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    InFreshDir(const InFreshDir&) = delete;
    InFreshDir& operator=(const InFreshDir&) = delete;

private:
    std::filesystem::path old_;
    std::string dir_;
};

}  // namespace velkor::test

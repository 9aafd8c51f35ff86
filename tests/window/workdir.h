// A fresh directory holding the configuration file a run starts from, for a
// child process to run in (it is not made the test's own current directory).
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>

namespace velkor::test {

inline std::string fresh_dir(const char* what) {
    std::string tmpl = std::string("/tmp/velkor-") + what + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) return "/tmp";
    std::ofstream(tmpl + "/VELKOR.CFG") << "278\n";
    return tmpl;
}

}  // namespace velkor::test

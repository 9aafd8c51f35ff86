// One library's version as --version tells it: the one velkor was built
// against, and the one that runs when that differs. Internal to each file
// that uses it, so that no symbol of it stands in both velkor and a module.
#pragma once

#include <string>

namespace velkor::plat {

static inline std::string library_version(const std::string& name, const std::string& built, const std::string& running) {
    std::string line = name + " " + built;
    if (!running.empty() && running != built) line += " (running " + running + ")";
    return line;
}

}  // namespace velkor::plat

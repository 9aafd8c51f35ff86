// The "key: value" lines of velkor --inspect, by key.
#pragma once

#include <map>
#include <sstream>
#include <string>

namespace velkor::test {

inline std::map<std::string, std::string> key_values(const std::string& out) {
    std::map<std::string, std::string> k;
    std::stringstream s(out);
    for (std::string l; std::getline(s, l);)
        if (size_t c = l.find(": "); c != std::string::npos) k[l.substr(0, c)] = l.substr(c + 2);
    return k;
}

}  // namespace velkor::test

#include "settings/cfgdir.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velkor::test {

namespace fs = std::filesystem;

void CfgDir::TearDown() {
    // A test may have taken the write permission away; give it back so the
    // directory can be removed.
    chmod(dir().c_str(), 0700);
    dir_.reset();
}

void CfgDir::put(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << name;
}

std::optional<std::string> CfgDir::get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> CfgDir::names() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir())) v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace velkor::test

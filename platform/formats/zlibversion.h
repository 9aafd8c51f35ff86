// zlib's version, for --version: name, the version built against, the one
// running, tab-separated, on one line.
#pragma once

#include <string>

namespace velkor::plat {

std::string zlib_versions();

}  // namespace velkor::plat

// libpng's version, for --version.
#pragma once

#include <string>

namespace velkor::plat {

std::string png_version();

}  // namespace velkor::plat

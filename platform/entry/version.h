// --version: what a bug report needs to say which velkor it is about.
#pragma once

#include <cstdio>

namespace velkor::plat {

// The version and source revision; the versions of the libraries the
// program was built against; each module's, when it loads, else why not.
void print_version(std::FILE* out);

}  // namespace velkor::plat

// The formats module's libraries' versions, for --version: asked of the
// module, so that they are told only when it loads. One line per library:
// name, the version built against, the one running, tab-separated.
#include <sndfile.h>

#include <string>
#include <string_view>

// The version pkg-config found, given by the build; a compile of this file
// alone (the include probe of the walls) has none.
#ifndef VELKOR_SNDFILE_VERSION
#define VELKOR_SNDFILE_VERSION "(version unknown)"
#endif

extern "C" const char* velkor_formats_versions() {
    // sf_version_string() says "libsndfile-1.2.0"; the headers give no
    // version, so the build gives the one it was built against.
    std::string_view sndfile = sf_version_string();
    if (sndfile.starts_with("libsndfile-")) sndfile.remove_prefix(11);
    static const std::string lines =
        std::string("libsndfile\t") + VELKOR_SNDFILE_VERSION + "\t" + std::string(sndfile) + "\n";
    return lines.c_str();
}

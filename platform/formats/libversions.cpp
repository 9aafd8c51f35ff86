// The formats module's libraries' versions, for --version: asked of the
// module, so that they are told only when it loads.
#include <sndfile.h>
#include <zip.h>

#include <string>
#include <string_view>

#include "libversion.h"

extern "C" const char* velkor_formats_versions() {
    using velkor::plat::library_version;
    // sf_version_string() says "libsndfile-1.2.0"; the headers give no
    // version, so the build gives the one pkg-config found.
    std::string_view sndfile = sf_version_string();
    if (sndfile.starts_with("libsndfile-")) sndfile.remove_prefix(11);
    static const std::string line = library_version("libzip", LIBZIP_VERSION, zip_libzip_version()) + ", " +
                                    library_version("libsndfile", VELKOR_SNDFILE_VERSION, std::string(sndfile));
    return line.c_str();
}

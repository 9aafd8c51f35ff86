/*
 * Builds one tab-separated line about libpng.
 */
#include "formats/pngversion.h"

#include <png.h>

namespace velkor::plat {

// Compiled-against version first, then the running library's; the two can differ.
std::string png_version() { return std::string("libpng\t") + PNG_LIBPNG_VER_STRING + "\t" + png_get_libpng_ver(nullptr) + "\n"; }

}  // namespace velkor::plat

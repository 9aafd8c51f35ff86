#include "formats/pngversion.h"

#include <png.h>

#include "libversion.h"

namespace velkor::plat {

std::string png_version() { return library_version("libpng", PNG_LIBPNG_VER_STRING, png_get_libpng_ver(nullptr)); }

}  // namespace velkor::plat

/*
 * Reports zlib's header version beside that of the library running.
 */
#include "formats/zlibversion.h"

#include <zlib.h>

namespace velkor::plat {

std::string zlib_versions() { return std::string("zlib\t") + ZLIB_VERSION + "\t" + zlibVersion() + "\n"; }

}  // namespace velkor::plat

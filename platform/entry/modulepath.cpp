/*
 * Builds the candidate paths by text alone: /opt/bin/velkor gives /opt/bin/FILE, then
 * /opt/lib/velkor/FILE, existing or not.
 */
#include "entry/modulepath.h"

namespace velkor::plat {

std::vector<std::filesystem::path> module_places(const std::filesystem::path& exe, const char* file) {
    std::filesystem::path bin = exe.parent_path();
    return {bin / file, (bin.parent_path() / "lib" / "velkor" / file).lexically_normal()};
}

}  // namespace velkor::plat

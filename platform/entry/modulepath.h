// Where velkor looks for its modules, from the executable's own real path
// (so a symbolic link to it, or a tree moved elsewhere, still finds them).
#pragma once

#include <filesystem>
#include <vector>

namespace velkor::plat {

// In order: beside the executable (the build tree, or a copy of the binary
// with its modules), then ../lib/velkor/ from it (an installed tree,
// whatever its prefix).
std::vector<std::filesystem::path> module_places(const std::filesystem::path& exe, const char* file);

}  // namespace velkor::plat

// Placeholder until saving lands.
#include "graphics/save.h"
namespace velkor::plat {
bool check_save_dir(const std::string& dir, std::string& error) {
    error = "saving not available yet: " + dir;
    return false;
}
}  // namespace velkor::plat

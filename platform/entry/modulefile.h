// What a module file must be before velkor maps it: a regular file (dlopen
// of a FIFO would wait for ever), and, as sudo and ssh ask of the files they
// trust, neither it nor its folder writable by anyone but its owner and root,
// since its code runs with velkor's rights (root, for a real port).
#pragma once

#include <string>

namespace velkor::plat {

// False, with why naming the file or the folder, when path may not be loaded.
bool module_file_trusted(const std::string& path, std::string& why);

}  // namespace velkor::plat

// Modules: the parts of velkor that need a library of their own that most
// runs never call (SDL2 for the window, libsndfile for audio recordings),
// loaded only by a run that uses them, so that the others start without
// mapping those libraries at all.
#pragma once

#include <string>

namespace velkor::plat {

// The address of symbol entry in the module file, looked for beside the
// executable and then in ../lib/velkor/ from it (entry/modulepath.h, from
// /proc/self/exe); nullptr, and one line in error naming the
// module as what, when it is missing or broken. A module stays loaded until
// the process ends; loaded_from, when given, is then set to the module's path
// (the file is mapped through a descriptor, whose name tells nothing).
void* module_entry(const std::string& what, const char* file, const char* entry, std::string& error,
                   std::string* loaded_from = nullptr);

}  // namespace velkor::plat

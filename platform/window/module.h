// The window presenter's entry point as a loadable module: the program looks
// it up by this name and calls it through this type.
#pragma once

#include <cstddef>

namespace velkor::plat {

class Presenter;

constexpr const char* window_module_file = "velkor-window.so";
constexpr const char* window_module_entry = "velkor_window_open";
// The versions of its libraries, one line (for --version).
constexpr const char* window_module_versions = "velkor_window_versions";

// Opens the window: a presenter the caller owns, or nullptr with one line
// (NUL-terminated, cut to size) in error.
using WindowModuleEntry = Presenter* (*)(char* error, size_t size);

}  // namespace velkor::plat

// --keys-file FILE: a key script kept in a file, one step or more a line,
// with comments. The file is read whole at start, so it must be a regular
// file and of a size a script has (a device or a FIFO may never end).
#pragma once

#include <cstddef>
#include <string>

#include "keyboard/keyscript.h"

namespace velkor::plat {

// The largest keys file: hundreds of thousands of keys, far beyond a script
// anyone writes, and few megabytes of memory once read.
constexpr size_t max_keys_file_bytes = 1 << 20;

// Appends FILE's steps to into; false with error one line: the system's
// reason, why the file is not taken, or the bad line.
bool read_keys_file(const std::string& path, KeySteps& into, std::string& error);

}  // namespace velkor::plat

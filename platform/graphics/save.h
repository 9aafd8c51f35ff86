// Saving what the oscilloscope screen showed: the frame as PNG, its samples as CSV.
#pragma once

#include <string>

namespace velkor::plat {

// --save DIR at start: the directory must exist and be writable.
bool check_save_dir(const std::string& dir, std::string& error);

}  // namespace velkor::plat

// A frame's samples as CSV text.
#pragma once

#include <string>

#include "services/outputs/frame.h"

namespace velkor::plat {

// Header "column,time_us,code,volts", then one row per column.
std::string frame_csv(const FrameColumns& cols);

}  // namespace velkor::plat

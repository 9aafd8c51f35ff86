// velkor's own frame CSV, both ways: header "column,time_us,code,volts", then
// one row per column of the frame.
#pragma once

#include <optional>
#include <string>

#include "formats/frame.h"
#include "formats/samples.h"

namespace velkor::plat {

inline constexpr const char* frame_csv_header = "column,time_us,code,volts";

// The frame as that text.
std::string frame_csv(const FrameColumns& cols);

// Such a file as a recording: the volts column, one sample per row, the rate
// from the step of time_us.
std::optional<Recording> read_scope_csv(Bytes file, std::string& error);

}  // namespace velkor::plat

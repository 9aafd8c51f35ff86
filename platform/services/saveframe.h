// Saving what the oscilloscope screen showed: the frame as PNG, its samples as CSV.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "graphics/framebuffer.h"

namespace velkor::plat {

// --save DIR at start: the directory must exist and be writable.
bool check_save_dir(const std::string& dir, std::string& error);

// What one saved frame's columns mean.
struct FrameColumns {
    const uint8_t* codes;  // 640 A/D codes, column 0 first
    int trigcol;           // the column of time 0
    int period_us;         // time from one column to the next
    float fullscale;       // volts of code 255; code 127 is 0 V
};
// Header "column,time_us,code,volts", then one row per column.
bool write_csv(const FrameColumns& cols, std::FILE* out);

// Writes DIR/scope-NNNN.png and .csv with the first number from 0001 that
// neither file has, never replacing a file; base gets DIR/scope-NNNN.
bool save_frame(const std::string& dir, const Framebuffer& fb, const FrameColumns& cols,
                std::string& base, std::string& error);

}  // namespace velkor::plat

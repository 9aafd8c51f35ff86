// What every oscilloscope program measures on a trace, from the 640 samples
// on screen, in volts by the frame's own rule.
#pragma once

#include <optional>
#include <string>

#include "formats/frame.h"

namespace velkor::plat {

struct Measurements {
    double min_v = 0, max_v = 0, vpp_v = 0, mean_v = 0, rms_v = 0;
    // Nothing when the trace does not allow a figure good to 1 % (frequency.h).
    std::optional<double> freq_hz;
};

// The frequency as frequency.h finds it; RMS includes the mean.
Measurements measure(const FrameColumns& cols);

// "f 50.00 Hz  Vpp 2.01 V  mean 0.00 V  rms 0.71 V  T 20.00 ms  min -1.00 V
// max 1.01 V": the most asked first, for a line cut from the right.
std::string measure_text(const Measurements& m);

// One row of DIR/measurements.csv, and its header.
extern const char* const measure_header;
std::string measure_row(int frame, const std::string& time, const FrameColumns& cols, const Measurements& m);

}  // namespace velkor::plat

// A frame as a sigrok session file (srzip, version 2): one analog channel
// CH1 in volts, as sigrok-cli and PulseView read it.
#pragma once

#include <cstdint>
#include <string>

#include "services/outputs/frame.h"

namespace velkor::plat {

// The sample rate of a frame in whole Hz: 1,000,000 / period, rounded.
uint64_t frame_samplerate(const FrameColumns& cols);

// The zip archive's bytes into out; false with error set when libzip fails.
bool encode_srzip(const FrameColumns& cols, std::string& out, std::string& error);

}  // namespace velkor::plat

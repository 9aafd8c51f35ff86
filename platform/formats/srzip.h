// A sigrok session file (srzip, version 2), both ways: read as a recording
// (its first analog channel at the samplerate of its metadata), and a frame
// written as one analog channel CH1 in volts, as sigrok-cli and PulseView
// read it. Both need only zlib: they are built into the program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "formats/frame.h"
#include "formats/samples.h"
#include "formats/stream.h"

namespace velkor::plat {

// From the metadata and the directory: refused with no analog channel, no
// rate or no samples in its chunks.
std::unique_ptr<SampleStream> open_srzip(std::unique_ptr<ByteSource> bytes, std::string& error);

// The whole file at once.
std::optional<Recording> read_srzip(Bytes file, std::string& error);

// The sample rate of a frame in whole Hz: 1,000,000 / period, rounded.
uint64_t frame_samplerate(const FrameColumns& cols);

// The zip archive's bytes into out; false with error set when zlib fails.
bool encode_srzip(const FrameColumns& cols, std::string& out, std::string& error);

}  // namespace velkor::plat

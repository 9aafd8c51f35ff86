// The formats as a table of functions, handed to the code that reads or
// writes files (the replay's loader, the frame saver) by whoever wires the
// run: the process entry gives one that loads the formats module the first
// time a format of it is used, the tests and benchmarks the linked one.
#pragma once

#include <string>

#include "formats/frame.h"
#include "formats/png.h"
#include "formats/samples.h"
#include "formats/stream.h"

namespace velkor::plat {

struct FormatTable {
    // A recording for the simulated unit's input: the frame CSV whole, the
    // others as streams.
    RecordingReader read_scope_csv;
    StreamOpener open_srzip;
    StreamOpener open_audio;
    // A saved frame's files.
    std::string (*frame_csv)(const FrameColumns& cols);
    bool (*encode_png)(const OneBitImage& image, std::string& out, std::string& error);
    bool (*encode_srzip)(const FrameColumns& cols, std::string& out, std::string& error);
};

// Every format linked in (formats/linked.cpp, which the tests and the
// benchmarks link; the program itself does not).
const FormatTable& linked_formats();

}  // namespace velkor::plat

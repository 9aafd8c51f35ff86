// Saving what the oscilloscope screen showed: the frame as PNG, its samples
// as CSV and as a sigrok session, each frame whole or not at all (see
// services/outputs/framedir.h).
#pragma once

#include <string>

#include "formats/frame.h"
#include "formats/table.h"
#include "graphics/framebuffer.h"

namespace velkor::plat {

// --save DIR (or --record DIR) at start: DIR must be a directory that may be
// written (also through a symbolic link), or be missing from one
// (make_save_dir then makes it); a symbolic link to nothing is refused.
// False with error one line naming DIR and the reason.
bool check_save_dir(const std::string& dir, std::string& error, const std::string& option = "--save");
// Makes DIR, one level, mode 0777 less the umask, unless it is there.
bool make_save_dir(const std::string& dir, std::string& error, const std::string& option = "--save");

// DIR/scope-NNNN (or wider: services/outputs/framedir.h), without an extension.
std::string frame_base(const std::string& dir, int number);
// "DIR/scope-NNNN (.png .csv .sr)": a saved frame's files, as a note names them.
std::string frame_files(const std::string& dir, int number);
// "1 frame", "2 frames".
std::string frames_text(long n);

// One past the highest frame number in DIR (1 when there is none), once what
// interrupted saves left there is cleaned up; 0 with error when DIR cannot
// be read.
int next_frame(const std::string& dir, std::string& error);

// Writes DIR/scope-NNNN.png, .csv and .sr under the first number from `from`
// on that none of them has (named as services/outputs/framedir.h says),
// never replacing a file, each encoded by formats. Returns that number, or 0 with error set ("file: reason"); a
// failed frame leaves none of its files.
int save_frame(const FormatTable& formats, const std::string& dir, const Framebuffer& fb, const FrameColumns& cols,
               int from, std::string& error);

// A frame saved as save_frame does, with a row of its measurements added to
// DIR/measurements.csv (its header first when the file is new).
struct Kept {
    int number = 0;     // the frame's number; 0: the frame was not saved
    std::string lost;   // what could not be written, as one line; empty: nothing
};
Kept keep_frame(const FormatTable& formats, const std::string& dir, const Framebuffer& fb, const FrameColumns& cols,
               int from);

}  // namespace velkor::plat

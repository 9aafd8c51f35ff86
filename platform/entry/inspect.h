// --inspect FILE: what a replay of FILE would play, told without starting
// the PC, as sigrok-cli --show, soxi or ffprobe tell of a file: its format
// and channel, then one key and value a line (numbers in the C locale).
#pragma once

#include <cstdio>
#include <string>

#include "formats/table.h"

namespace velkor::plat {

// 0 and the lines on out; else 2 and the refusal's line on err, as
// --signal file= gives it; a stop asked while it reads: 128 + the signal.
int inspect_recording(const FormatTable& formats, const std::string& path, std::FILE* out, std::FILE* err);

}  // namespace velkor::plat

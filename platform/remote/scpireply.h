// The replies that carry numbers and traces, in the forms scope clients
// read: NR3 numbers with SCPI's 9.91E+37 for "none", the trace as an IEEE
// 488.2 definite-length block or as volts, and its preamble.
#pragma once

#include <optional>
#include <string>

#include "remote/scpiview.h"

namespace velkor::plat::scpi {

// "5.000000E-01"; "9.91E+37" for nothing (not a number).
std::string number_text(std::optional<double> v);
// "#3640" and the 640 codes.
std::string byte_block(const TraceSeen& t);
// The 640 volts, comma-separated, by volts = (code - 127) * range / 128.
std::string ascii_volts(const TraceSeen& t);
// format (0 BYTE, 4 ASCii), type (0), points, count (1), x increment (s),
// x origin (s), x reference, y increment (V), y origin (V), y reference:
// time = (i - xref) * xinc + xorig, volts = (code - yref) * yinc + yorig.
std::string preamble(const TraceSeen& t, int wave_format);

}  // namespace velkor::plat::scpi

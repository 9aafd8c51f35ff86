/*
 * Writes a frame as CSV text, one row per column, in the layout read_scope_csv accepts.
 */
#include "formats/framecsv.h"

#include <cstdio>

namespace velkor::plat {

std::string frame_csv(const FrameColumns& c) {
    std::string out = std::string(frame_csv_header) + "\n";
    char row[64];
    for (int x = 0; x < FrameColumns::count; ++x) {
        // Columns left of trigcol get negative times.
        std::snprintf(row, sizeof row, "%d,%ld,%d,%.6f\n", x, c.time_us(x), int(c.codes[x]), c.volts(x));
        out += row;
    }
    return out;
}

}  // namespace velkor::plat

// One trace as the oscilloscope screen drew it: what each column's code means.
#pragma once

#include <cstdint>

namespace velkor::plat {

struct FrameColumns {
    static constexpr int count = 640;
    const uint8_t* codes;  // 640 A/D codes, column 0 first
    int trigcol;           // the column of time 0
    int period_us;         // time from one column to the next
    float fullscale;       // volts of code 255; code 127 is 0 V

    // The one rule from code to volts, for the CSV, the session file and the
    // measurements alike.
    double volts(int x) const { return (int(codes[x]) - 127) * double(fullscale) / 128.0; }
    long time_us(int x) const { return long(x - trigcol) * period_us; }
};

}  // namespace velkor::plat

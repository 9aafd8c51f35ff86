/*
 * Turns numbers and a trace into reply text, without state; number_text is the one form for single
 * numbers and for the scaled fields of the preamble.
 */
#include "remote/scpireply.h"

#include <cmath>
#include <cstdio>

#include "formats/frame.h"

namespace velkor::plat::scpi {
namespace {

// Volts by the frame's own rule, as the CSV of --save gives them.
FrameColumns columns(const TraceSeen& t) { return {t.codes.data(), t.trigcol, t.period_us, float(t.range_v)}; }

}  // namespace

std::string number_text(std::optional<double> v) {
    if (!v || !std::isfinite(*v)) return "9.91E+37";
    char b[32];
    std::snprintf(b, sizeof b, "%.6E", *v);
    return b;
}

std::string byte_block(const TraceSeen& t) {
    // In #3640 the 3 says three digits follow, and those give 640 bytes; the count is fixed text,
    // so codes must hold just that many.
    std::string out = "#3640";
    out.append(reinterpret_cast<const char*>(t.codes.data()), t.codes.size());
    return out;
}

std::string ascii_volts(const TraceSeen& t) {
    std::string out;
    char b[32];
    for (size_t i = 0; i < t.codes.size(); ++i) {
        std::snprintf(b, sizeof b, "%s%.6E", i ? "," : "", columns(t).volts(int(i)));
        out += b;
    }
    return out;
}

std::string preamble(const TraceSeen& t, int wave_format) {
    // At 100 us per point xinc is 1.000000E-04; a trigcol of 320 then gives an origin of
    // -3.200000E-02 s, which puts time zero on the trigger column.
    double xinc = t.period_us * 1e-6;
    char b[256];
    std::snprintf(b, sizeof b, "%d,0,%zu,1,%s,%s,0,%s,0,127", wave_format == 0 ? 0 : 4, t.codes.size(),
                  number_text(xinc).c_str(), number_text(-t.trigcol * xinc).c_str(),
                  number_text(double(float(t.range_v)) / 128.0).c_str());
    return b;
}

}  // namespace velkor::plat::scpi

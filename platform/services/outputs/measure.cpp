/*
 * Reduces one frame's columns to voltage figures and a frequency, then words them as a line of
 * text or a CSV row. Each column is converted to volts once, and the same array serves the
 * extremes and the frequency fit. A frequency that could not be given travels as an empty
 * optional, which the text shows as dashes and the row as an empty last field.
 */
#include "services/outputs/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "services/outputs/frequency.h"

namespace velkor::plat {
namespace {

// Two decimals, never "-0.00".
std::string fixed2(double x) {
    char s[32];
    // For example, -0.004 rounds to -0.0, which compares equal to 0 and is replaced by plain 0.0.
    double r = std::round(x * 100) / 100;
    std::snprintf(s, sizeof s, "%.2f", r == 0 ? 0.0 : r);
    return s;
}

std::string period_text(double f) {
    double t_ms = 1000 / f;
    char s[32];
    // 2000 Hz is 0.5 ms, shown as "T 500.0 us".
    if (t_ms < 1) std::snprintf(s, sizeof s, "T %.1f us", t_ms * 1000);
    else std::snprintf(s, sizeof s, "T %.2f ms", t_ms);
    return s;
}

}  // namespace

Measurements measure(const FrameColumns& cols) {
    constexpr int n = FrameColumns::count;
    double v[n];
    double sum = 0, sumsq = 0;
    for (int x = 0; x < n; ++x) {
        v[x] = cols.volts(x);
        sum += v[x];
        sumsq += v[x] * v[x];
    }
    Measurements m;
    m.min_v = *std::min_element(v, v + n);
    m.max_v = *std::max_element(v, v + n);
    m.vpp_v = m.max_v - m.min_v;
    m.mean_v = sum / n;
    m.rms_v = std::sqrt(sumsq / n);
    m.freq_hz = frequency(v, n, cols.period_us);
    return m;
}

std::string measure_text(const Measurements& m) {
    std::string f = m.freq_hz ? fixed2(*m.freq_hz) : "--";
    std::string s = "f " + f + " Hz  Vpp " + fixed2(m.vpp_v) + " V  mean " + fixed2(m.mean_v) + " V  rms " +
                    fixed2(m.rms_v) + " V  " + (m.freq_hz ? period_text(*m.freq_hz) : "T --") + "  min " +
                    fixed2(m.min_v) + " V  max " + fixed2(m.max_v) + " V";
    return s;
}

const char* const measure_header = "frame,time,period_us,range_v,min_v,max_v,vpp_v,mean_v,rms_v,freq_hz\n";

std::string measure_row(int frame, const std::string& time, const FrameColumns& cols, const Measurements& m) {
    char row[256];
    int n = std::snprintf(row, sizeof row, "%d,%s,%d,%.2f,%.6f,%.6f,%.6f,%.6f,%.6f,", frame, time.c_str(),
                          cols.period_us, double(cols.fullscale), m.min_v, m.max_v, m.vpp_v, m.mean_v, m.rms_v);
    std::string s(row, size_t(std::max(n, 0)));
    // The row already ends in a comma, so without a frequency it still has the header's ten
    // fields.
    if (m.freq_hz) {
        std::snprintf(row, sizeof row, "%.4f", *m.freq_hz);
        s += row;
    }
    return s + "\n";
}

}  // namespace velkor::plat

#include "port/sim/waveform.h"

#include <cmath>
#include <numbers>

namespace velkor::plat {
namespace {

// A well-mixed 64-bit hash (splitmix64's finaliser) of the time: noise that
// depends only on when it is sampled.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Uniform in (0, 1].
double uniform(uint64_t key) { return (double(mix(key) >> 11) + 1.0) / 9007199254740992.0; }

double gaussian(uint64_t t_us) {
    double u1 = uniform(t_us * 2);
    double u2 = uniform(t_us * 2 + 1);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}

}  // namespace

double volts_at(const SignalSpec& s, uint64_t t_us) {
    // Phase in cycles, 0..1, from the time in microseconds, reduced in
    // millionths of a cycle: exact for a whole frequency, so a sample that
    // falls on an edge reads the same level at every edge, whenever the
    // capture began (scaling by 1e-6 first rounded some edges either way).
    double ph = std::fmod(double(t_us) * s.freq_hz, 1e6) / 1e6;
    double v = 0.0;
    switch (s.kind) {
    case Wave::Sine: v = s.amp_v * std::sin(2.0 * std::numbers::pi * ph); break;
    case Wave::Square: v = ph < 0.5 ? s.amp_v : -s.amp_v; break;
    case Wave::Triangle: v = s.amp_v * (ph < 0.5 ? 4.0 * ph - 1.0 : 3.0 - 4.0 * ph); break;
    case Wave::Sawtooth: v = s.amp_v * (2.0 * ph - 1.0); break;
    case Wave::Dc: v = 0.0; break;
    case Wave::Noise: v = s.amp_v * (2.0 * uniform(~t_us) - 1.0); break;
    }
    v += s.offset_v;
    if (s.noise_v > 0.0) v += s.noise_v * gaussian(t_us);
    return v;
}

uint8_t adcode(double v, double full_scale) {
    double c = std::round(127.0 + v * 128.0 / full_scale);
    if (!(c >= 0.0)) return 0;  // NaN too
    if (c > 255.0) return 255;
    return uint8_t(c);
}

}  // namespace velkor::plat

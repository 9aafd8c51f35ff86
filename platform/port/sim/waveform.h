// The simulated unit's input: a signal generator, and the A/D code it gives.
#pragma once

#include <cstdint>
#include <string_view>

#include "port/sim/source.h"

namespace velkor::plat {

enum class Wave { Sine, Square, Triangle, Sawtooth, Dc, Noise };

// The generator's kinds by the names --signal takes: the one list that the
// parser, its errors, the usage and the manual page read.
struct WaveName {
    std::string_view name;
    Wave wave;
};
inline constexpr WaveName wave_names[] = {{"sine", Wave::Sine},         {"square", Wave::Square},
                                          {"triangle", Wave::Triangle}, {"sawtooth", Wave::Sawtooth},
                                          {"dc", Wave::Dc},             {"noise", Wave::Noise}};

struct SignalSpec {
    Wave kind = Wave::Sine;
    double freq_hz = 50.0;
    double amp_v = 1.0;     // peak (for noise: the peak of a uniform spread)
    double offset_v = 0.0;  // added to every kind; the whole of dc
    double noise_v = 0.0;   // rms of gaussian noise added on top
};

// Volts at a time of the platform clock. A pure function of the time (the
// noise too), so every run is repeatable and the order of calls is free.
double volts_at(const SignalSpec& s, uint64_t t_us);

// The generator as the unit's input.
class Generator final : public SignalSource {
public:
    explicit Generator(const SignalSpec& spec) : spec_(spec) {}
    double volts(uint64_t t_us) const override { return volts_at(spec_, t_us); }
    const SignalSpec& spec() const { return spec_; }

private:
    SignalSpec spec_;
};

// 127 + v x 128 / full scale, rounded, clamped to 0..255.
uint8_t adcode(double v, double full_scale);

}  // namespace velkor::plat

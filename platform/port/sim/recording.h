// A recorded signal as the simulated unit's input: the samples a file holds,
// at the file's own rate, sampled again at the unit's instants.
#pragma once

#include <cstdint>

#include "formats/samples.h"
#include "port/sim/source.h"

namespace velkor::plat {

// Where an instant of the platform clock falls in a recording of n samples:
// between samples i and j (the next, or the first again when it loops), frac
// of the way; or past the end of one that does not loop, on its last sample.
// `whole` counts samples from the start without wrapping (loops included).
struct SamplePosition {
    unsigned __int128 whole;
    uint64_t i, j;
    double frac;
    bool held;
};
SamplePosition position_at(uint64_t t_us, uint64_t n, uint64_t rate_samples, uint64_t rate_per_us, bool loop);

// The value at a position: on the straight line between its two samples,
// scaled and shifted; the one rule for a recording held and one streamed.
inline double replayed(const SamplePosition& p, float xi, float xj, double amp, double offset) {
    double v = p.held ? double(xi) : double(xi) + p.frac * (double(xj) - double(xi));
    return amp * v + offset;
}

// The recording played from time 0 of the platform clock: between two of
// its samples the value is the straight line through them; past the last
// sample it starts again (loop) or holds the last value. Every sample is
// scaled by amp and shifted by offset.
class Replay final : public SignalSource {
public:
    // The recording has at least one sample and a non-zero rate.
    Replay(Recording rec, bool loop, double amp, double offset);
    double volts(uint64_t t_us) const override;

private:
    Recording rec_;
    bool loop_;
    double amp_;
    double offset_;
};

}  // namespace velkor::plat

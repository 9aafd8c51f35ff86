// A recorded signal as the simulated unit's input: the samples a file holds,
// at the file's own rate, sampled again at the unit's instants.
#pragma once

#include <cstdint>

#include "formats/recording.h"
#include "port/sim/source.h"

namespace velkor::plat {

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

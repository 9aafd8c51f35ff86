// A recording as the unit's input, at any instant: on the line between its
// samples, looping or held past the end, scaled and shifted.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "port/sim/recording.h"

namespace velkor::plat {
namespace {

// The cases fill these fields by position, so their order matters. The rate is a ratio, samples in
// per_us microseconds, and an instant lies t_us x samples / per_us along the recording: with 3
// samples in 7 us, 1 us lies at 3/7.
struct Instant {
    const char* name;
    uint64_t samples, per_us;  // the rate
    bool loop;
    double amp, offset;
    uint64_t t_us;
    double volts;
};
void PrintTo(const Instant& c, std::ostream* os) { *os << c.name; }

class ReplayAt : public testing::TestWithParam<Instant> {};

TEST_P(ReplayAt, GivesTheValueOnTheLineBetweenSamples) {
    const Instant& c = GetParam();
    // Looped, three samples last three periods, because the line from the last back to the first
    // counts as one. At one sample per 1000 us, 2500 us is halfway from 3 to 0, and 4250 us is
    // 1.25 periods into the second round: 1 + 0.25 x 2 = 1.5.
    Replay r(Recording{{0.0f, 1.0f, 3.0f}, c.samples, c.per_us}, c.loop, c.amp, c.offset);
    EXPECT_NEAR(r.volts(c.t_us), c.volts, 1e-9);
}

constexpr uint64_t latest = UINT64_MAX;  // 3 x (2^64 - 1) / 3: a whole number of loops

// Without looping the line still runs up to the last sample, so 1500 us gives 2.0. The scale comes
// before the shift: 2.5 x 2 - 1 = 4.
INSTANTIATE_TEST_SUITE_P(
    Replay, ReplayAt,
    testing::Values(Instant{"FirstSample", 1, 1000, true, 1, 0, 0, 0.0},
                    Instant{"OnASample", 1, 1000, true, 1, 0, 1000, 1.0},
                    Instant{"HalfwayUp", 1, 1000, true, 1, 0, 500, 0.5},
                    Instant{"ThreeQuartersToTheLast", 1, 1000, true, 1, 0, 1750, 2.5},
                    Instant{"LoopingBackToTheFirst", 1, 1000, true, 1, 0, 2500, 1.5},
                    Instant{"SecondRound", 1, 1000, true, 1, 0, 4250, 1.5},
                    Instant{"HeldAfterTheLast", 1, 1000, false, 1, 0, 2500, 3.0},
                    Instant{"HeldLongAfter", 1, 1000, false, 1, 0, 1'000'000'000'000, 3.0},
                    Instant{"HeldNotBeforeTheEnd", 1, 1000, false, 1, 0, 1500, 2.0},
                    Instant{"ScaledAndShifted", 1, 1000, true, 2, -1, 1750, 4.0},
                    Instant{"ThreeSamplesEverySevenMicroseconds", 3, 7, true, 1, 0, 1, 3.0 / 7},
                    Instant{"AWholeLoopAtThatRate", 3, 7, true, 1, 0, 7, 0.0},
                    Instant{"LatestInstantAtAGigahertz", 1000, 1, true, 1, 0, latest, 0.0},
                    Instant{"LatestInstantHeld", 1000, 1, false, 1, 0.5, latest, 3.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::plat

// A frame velkor saved, replayed with the unit sampling at the very instants
// of the saved samples, saves again as the same codes.
#include <gtest/gtest.h>

#include "replay_rig.h"

namespace velkor::test {
namespace {

TEST(RoundTrip, SavedFrameReplayedSavesTheSameCodes) {
    TempDir first, probe, again;
    plat::SignalSpec noisy{plat::Wave::Sine, 50.0, 2.0, 0.1, 0.05};
    Frame saved = scope_frame(std::make_shared<plat::Generator>(noisy), plat::RangeSwitch::V2_4, first.path());
    ASSERT_EQ(saved.rows.size(), 640u);
    std::string signal = "file=" + first.file("scope-0001.csv");

    // The recording's row k stands at k periods, looping every 640; start
    // the run late enough that column x is sampled right on row x.
    Frame p = scope_frame(input(signal), plat::RangeSwitch::V2_4, probe.path());
    ASSERT_EQ(p.rows.size(), 640u);
    uint64_t loop_us = 640u * p.period_us;
    uint64_t start = (loop_us - p.instant(0) % loop_us) % loop_us;
    Frame f = scope_frame(input(signal), plat::RangeSwitch::V2_4, again.path(), start);
    ASSERT_EQ(f.instant(0) % loop_us, 0u) << "the program's timing is the same from any start";

    ASSERT_EQ(f.rows.size(), 640u);
    int changes = 0;
    for (int x = 0; x < 640; ++x) {
        EXPECT_EQ(f.rows[size_t(x)].code, saved.rows[size_t(x)].code) << "column " << x;
        if (x && saved.rows[size_t(x)].code != saved.rows[size_t(x - 1)].code) ++changes;
    }
    EXPECT_GT(changes, 300) << "a frame of many different codes";
}

}  // namespace
}  // namespace velkor::test

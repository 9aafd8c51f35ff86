// Sessions written by sigrok-cli's demo device, replayed: the frame holds the
// session's own samples, as sigrok-cli reads them, at the unit's instants.
#include <gtest/gtest.h>

#include <ostream>

#include "formats/srzip.h"
#include "replay_rig.h"

namespace velkor::test {
namespace {

struct Session {
    const char* name;
    int samplerate;  // hertz, as given to the demo device
    int samples;
    bool looped;     // by the time of the frame
    const char* keys;
    double amp, offset;
};
void PrintTo(const Session& c, std::ostream* os) { *os << c.name; }

class SigrokReplay : public testing::TestWithParam<Session> {};

TEST_P(SigrokReplay, FrameIsTheSessionInterpolatedAtTheUnitsInstants) {
    const Session& c = GetParam();
    TempDir d;
    std::string path = d.file("demo.sr");
    Shell made = sh("sigrok-cli -d demo:analog_channels=1:logic_channels=0 --config samplerate=" +
                    std::to_string(c.samplerate) + " --samples " + std::to_string(c.samples) + " -o " + shq(path));
    ASSERT_EQ(made.status, 0) << made.out;
    Reference ref = sigrok_samples(path, c.samplerate);
    ASSERT_EQ(ref.v.size(), size_t(c.samples));

    Frame f = scope_frame(input("file=" + path + c.keys), plat::RangeSwitch::V12, d.path());
    ASSERT_EQ(f.rows.size(), 640u);
    EXPECT_EQ(f.instant(0) > uint64_t(c.samples) * 1000000 / uint64_t(c.samplerate), c.looped);
    const double step = 12.0 / 128;
    int between = 0;  // columns on neither level of the demo's square
    for (int x = 0; x < 640; ++x) {
        double want = c.amp * ref.at(double(f.instant(x))) + c.offset;
        ASSERT_NEAR(f.rows[size_t(x)].volts, want, step) << "column " << x;
        if (std::abs(std::abs(want - c.offset) - 10.0 * c.amp) > step) ++between;
    }
    EXPECT_GT(between, 0) << "some instants fall between two samples of different level";
}

INSTANTIATE_TEST_SUITE_P(Replay, SigrokReplay,
                         testing::Values(Session{"ThreeKilohertz", 3000, 1000, true, "", 1.0, 0.0},
                                         Session{"ScaledAndShifted", 1500, 500, true, ",amp=0.5,offset=1.5", 0.5, 1.5},
                                         Session{"TwelveHertzSlowerThanTheUnit", 12, 7, false, "", 1.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SigrokSession, WithoutLoopItsLastSampleHolds) {
    TempDir d;
    std::string path = d.file("short.sr");
    Shell made = sh("sigrok-cli -d demo:analog_channels=1:logic_channels=0 --config samplerate=1500 --samples 307 -o " +
                    shq(path));
    ASSERT_EQ(made.status, 0) << made.out;
    Reference ref = sigrok_samples(path, 1500);
    ASSERT_EQ(ref.v.size(), 307u);
    ASSERT_NE(ref.v.back(), ref.v.front()) << "a level that the start of the session does not have";

    Frame f = scope_frame(input("file=" + path + ",loop=0"), plat::RangeSwitch::V12, d.path());
    ASSERT_EQ(f.rows.size(), 640u);
    ASSERT_GT(f.instant(0), 307u * 1000000 / 1500) << "the frame comes after the session's end";
    for (const FrameRow& r : f.rows) ASSERT_NEAR(r.volts, ref.v.back(), 12.0 / 128) << "column " << r.col;
}

// With logic channels before them and two analog channels, the first
// analog one (A0, the demo's square) is the input, not A1 (made a sine).
TEST(SigrokSession, FirstAnalogChannelAtItsRate) {
    TempDir d;
    std::string path = d.file("mixed.sr");
    Shell made = sh("sigrok-cli -d demo:analog_channels=2:logic_channels=4 -g A1 --config pattern=sine "
                    "--samples 200 -o " + shq(path));
    ASSERT_EQ(made.status, 0) << made.out;
    // sigrok-cli prints the first analog channel of such a session as "A0: -10.00 V DC".
    Shell csv = sh("sigrok-cli -i " + shq(path) + " -O csv");
    std::vector<double> a0;
    for (size_t at = csv.out.find("A0: "); at != std::string::npos; at = csv.out.find("A0: ", at + 1))
        a0.push_back(std::strtod(csv.out.c_str() + at + 4, nullptr));
    ASSERT_EQ(a0.size(), 200u);

    std::string error;
    std::string bytes = slurp(path);
    auto rec = plat::read_srzip(plat::Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->samples.size(), a0.size());
    for (size_t n = 0; n < a0.size(); ++n) ASSERT_NEAR(rec->samples[n], a0[n], 0.005) << n;
    // The demo's default rate, 200 kHz: one sample every 5 us.
    EXPECT_EQ(double(rec->rate_samples) / double(rec->rate_per_us), 0.2);
}

}  // namespace
}  // namespace velkor::test

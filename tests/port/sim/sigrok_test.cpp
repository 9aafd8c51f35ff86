// Sessions written by sigrok-cli's demo device, replayed: the frame holds the
// session's own samples, as sigrok-cli reads them, at the unit's instants.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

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

// The numbers of a session's chunks (analog-1-1-M) in the order a zip of
// n of them stores them.
struct Order {
    const char* name;
    std::vector<int> (*of)(int n);
};
void PrintTo(const Order& o, std::ostream* os) { *os << o.name; }

class ChunksStored : public testing::TestWithParam<Order> {};

// A session whose chunks the zip holds in another order than their numbers
// (as any zip tool may store them): the samples are read in the order of the
// numbers, as sigrok reads them. The session is sigrok-cli's of a sound
// file, its one chunk cut into twelve of a thousand samples.
TEST_P(ChunksStored, AreReadInTheOrderOfTheirNumbers) {
    TempDir d;
    const std::string whole = d.file("whole.sr"), path = d.file("stored.sr"), parts = d.file("parts");
    Shell made = sh("sox -n -r 8000 -c 1 -b 16 " + shq(d.file("tone.wav")) + " synth 1.5 sine 37 && sigrok-cli -i " +
                    shq(d.file("tone.wav")) + " -o " + shq(whole) + " && mkdir " + shq(parts) + " && cd " +
                    shq(parts) + " && unzip -q " + shq(whole) + " && ls");
    ASSERT_EQ(made.status, 0) << made.out;
    ASSERT_EQ(made.out, "analog-1-1-1\nmetadata\nversion\n");
    const std::string samples = slurp(parts + "/analog-1-1-1");
    ASSERT_EQ(samples.size(), 12000u * 4);
    const int n = 12;  // numbered past 9
    for (int m = 1; m <= n; ++m)
        std::ofstream(parts + "/analog-1-1-" + std::to_string(m), std::ios::binary)
            << samples.substr(size_t(m - 1) * 4000, 4000);
    std::string members = "metadata version";
    for (int m : GetParam().of(n)) members += " analog-1-1-" + std::to_string(m);
    Shell zipped = sh("cd " + shq(parts) + " && zip -q " + shq(path) + " " + members + " && unzip -Z1 " + shq(path));
    ASSERT_EQ(zipped.status, 0) << zipped.out;
    std::vector<int> stored;  // the chunks' numbers in the zip's directory
    for (size_t at = zipped.out.find("analog-1-1-"); at != std::string::npos;
         at = zipped.out.find("analog-1-1-", at + 1))
        stored.push_back(std::atoi(zipped.out.c_str() + at + 11));
    ASSERT_EQ(stored, GetParam().of(n));
    ASSERT_FALSE(std::is_sorted(stored.begin(), stored.end()));

    Reference ref = sigrok_samples(whole, 8000);
    ASSERT_EQ(ref.v.size(), 12000u);
    ASSERT_EQ(sigrok_samples(path, 8000).v, ref.v) << "sigrok reads the chunks as the one they were cut from";
    std::string error;
    const std::string bytes = slurp(path);
    auto rec = plat::read_srzip(plat::Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->samples.size(), ref.v.size());
    for (size_t k = 0; k < ref.v.size(); ++k) ASSERT_NEAR(rec->samples[k], ref.v[k], 0.0005) << "sample " << k;
}

INSTANTIATE_TEST_SUITE_P(Replay, ChunksStored,
                         testing::Values(Order{"LastFirst",
                                               [](int n) {
                                                   std::vector<int> v;
                                                   for (int m = n; m >= 1; --m) v.push_back(m);
                                                   return v;
                                               }},
                                         // 1, 10, 11, 2, 3...: as a sort of their names puts them
                                         Order{"ByName",
                                               [](int n) {
                                                   std::vector<std::string> names;
                                                   for (int m = 1; m <= n; ++m) names.push_back(std::to_string(m));
                                                   std::sort(names.begin(), names.end());
                                                   std::vector<int> v;
                                                   for (const auto& s : names) v.push_back(std::stoi(s));
                                                   return v;
                                               }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::test

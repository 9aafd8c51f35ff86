// A 50 Hz tone made by sox, replayed and saved: the frame has the tone's
// frequency and, scaled by amp and shifted by offset, its levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include <ostream>

#include "formats/audio.h"
#include "replay_rig.h"

namespace velkor::test {
namespace {

struct Tone {
    const char* name;
    const char* file;   // its suffix tells sox the format
    const char* wave;   // sox synth's type
    const char* level;  // sox effects after it
    const char* keys;   // after file=PATH
    double amp, offset;
};
void PrintTo(const Tone& c, std::ostream* os) { *os << c.name; }

class ToneReplay : public testing::TestWithParam<Tone> {};

TEST_P(ToneReplay, FrameHasTheTonesFrequencyAndLevels) {
    const Tone& c = GetParam();
    TempDir d;
    std::string path = d.file(c.file);
    Shell made = sh("sox -n -r 48000 -c 1 " + shq(path) + " synth 2 " + c.wave + " 50 " + c.level);
    ASSERT_EQ(made.status, 0) << made.out;

    Frame f = scope_frame(input("file=" + path + c.keys), plat::RangeSwitch::V2_4, d.path());
    ASSERT_EQ(f.rows.size(), 640u);
    auto peaks = sox_peaks(path, f.instant(0), f.instant(639));
    ASSERT_TRUE(peaks);
    const double step = 2.4 / 128;  // one A/D step on this range

    // Rising crossings of the middle level, to a fraction of a column.
    std::vector<double> rising;
    for (int x = 1; x < 640; ++x) {
        double a = f.rows[size_t(x - 1)].volts - c.offset, b = f.rows[size_t(x)].volts - c.offset;
        if (a < 0 && b >= 0) rising.push_back(x - 1 + a / (a - b));
    }
    ASSERT_GE(rising.size(), 3u) << "64 ms of a 50 Hz tone";
    double period_us = (rising.back() - rising.front()) / double(rising.size() - 1) * f.period_us;
    EXPECT_NEAR(period_us, 20000.0, f.period_us) << "50 Hz within one sample period";

    auto [lo, hi] = std::minmax_element(f.rows.begin(), f.rows.end(),
                                        [](const FrameRow& a, const FrameRow& b) { return a.volts < b.volts; });
    EXPECT_NEAR(hi->volts, c.amp * peaks->max + c.offset, step);
    EXPECT_NEAR(lo->volts, c.amp * peaks->min + c.offset, step);
}

INSTANTIATE_TEST_SUITE_P(
    Replay, ToneReplay,
    testing::Values(Tone{"WavSine", "tone.wav", "sine", "", ",amp=2", 2.0, 0.0},
                    Tone{"WavSquareWithOffset", "tone.wav", "square", "", ",amp=1.5,offset=0.5", 1.5, 0.5},
                    Tone{"WavSineOneVoltByDefault", "tone.wav", "sine", "", "", 1.0, 0.0},
                    Tone{"FlacSquare", "tone.flac", "square", "", ",amp=2,offset=-0.2", 2.0, -0.2},
                    Tone{"OggSineBelowFullScale", "tone.ogg", "sine", "vol 0.8", ",amp=2.5,loop=0", 2.5, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct Channels {
    const char* name;
    const char* file;
    int channels;
    const char* synth;  // one sox synth type and frequency a channel, and effects
};
void PrintTo(const Channels& c, std::ostream* os) { *os << c.name; }

class ManyChannels : public testing::TestWithParam<Channels> {};

// A file of two or more channels, each a tone of its own, over several of
// the reader's blocks: the recording is its first channel, sample for sample
// as sox reads that channel alone.
TEST_P(ManyChannels, ReplayTheFirstChannel) {
    const Channels& c = GetParam();
    TempDir d;
    const std::string path = d.file(c.file), first = d.file("first.f32");
    Shell made = sh("sox -V1 -n -r 8000 -c " + std::to_string(c.channels) + " " + shq(path) + " synth 1.5 " +
                    c.synth + " && sox -V1 " + shq(path) + " -t f32 -c 1 " + shq(first) + " remix 1 && soxi -c " +
                    shq(path));
    ASSERT_EQ(made.status, 0) << made.out;
    ASSERT_EQ(made.out, std::to_string(c.channels) + "\n");
    const std::string raw = slurp(first);
    std::vector<float> want(raw.size() / 4);
    std::memcpy(want.data(), raw.data(), want.size() * 4);
    ASSERT_EQ(want.size(), 12000u);

    std::string error;
    const std::string bytes = slurp(path);
    auto rec = plat::read_audio(plat::Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error);
    ASSERT_TRUE(rec) << error;
    ASSERT_EQ(rec->samples.size(), want.size());
    for (size_t n = 0; n < want.size(); ++n) ASSERT_NEAR(rec->samples[n], want[n], 1e-4) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P(Replay, ManyChannels,
                         testing::Values(Channels{"StereoWav", "two.wav", 2, "sine 37 square 211"},
                                         Channels{"StereoFlacFirstQuiet", "two.flac", 2, "sine 37 sine 500 remix 1v0.2 2"},
                                         Channels{"ThreeChannelWav", "three.wav", 3, "sawtooth 23 sine 300 square 90"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::test

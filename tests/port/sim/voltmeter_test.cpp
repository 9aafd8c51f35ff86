// The voltmeter on a replayed recording: each reading is the recording's
// value, as the tool that made it reads it, at the instant of that conversion.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>

#include "keyboard/keywords.h"
#include "port/protocol.h"
#include "replay_rig.h"

namespace velkor::test {
namespace {

// Notes when each conversion starts (its attention pulse, held at 0xC0,
// ends) and the reading shown on the screen at that moment: the previous one.
class Conversions : public plat::PortTap {
public:
    explicit Conversions(const Harness& h) : h_(h) {}
    std::vector<uint64_t> at;
    std::vector<std::string> shown_before;

    void read(uint16_t, uint8_t, uint64_t) override {}
    void write(uint16_t, uint8_t v, uint64_t t) override {
        bool atn_low = !(v & plat::wire::atn_n);
        if (!atn_low && held_low_ && pattern_ == plat::wire::pattern::conversion) {
            at.push_back(t);
            shown_before.push_back(h_.line(3));
        }
        if (atn_low) pattern_ = v;
        held_low_ = atn_low;
    }

private:
    const Harness& h_;
    bool held_low_ = false;
    uint8_t pattern_ = 0;
};

struct Made {
    std::string signal;
    Reference ref;
    double amp = 1, offset = 0;
};

Made sigrok_square(const TempDir& d) {
    std::string path = d.file("square.sr");
    Shell s = sh("sigrok-cli -d demo:analog_channels=1:logic_channels=0 --config samplerate=3000 --samples 900 -o " +
                 shq(path));
    EXPECT_EQ(s.status, 0) << s.out;
    return {"file=" + path, sigrok_samples(path, 3000)};
}

// sox's own decoding of its tone: "time value" lines after its comments.
Made sox_tone(const TempDir& d) {
    std::string path = d.file("tone.flac");
    Shell s = sh("sox -n -r 44100 -c 1 " + shq(path) + " synth 1.5 sine 50 vol 0.9");
    EXPECT_EQ(s.status, 0) << s.out;
    Shell dat = sh("sox " + shq(path) + " -t dat -");
    Made m{"file=" + path + ",amp=2,offset=0.1", {}, 2.0, 0.1};
    m.ref.rate_hz = 44100;
    std::istringstream lines(dat.out);
    for (std::string line; std::getline(lines, line);) {
        double t, v;
        if (!line.starts_with(";") && std::sscanf(line.c_str(), "%lf %lf", &t, &v) == 2) m.ref.v.push_back(v);
    }
    return m;
}

// A frame velkor saved of a noisy wave: its volts at its own period.
Made velkor_frame(const TempDir& d) {
    plat::SignalSpec wave{plat::Wave::Triangle, 70.0, 1.5, -0.2, 0.02};
    Frame f = scope_frame(std::make_shared<plat::Generator>(wave), plat::RangeSwitch::V2_4, d.path());
    Made m{"file=" + d.file("scope-0001.csv") + ",offset=0.3", {}, 1.0, 0.3};
    m.ref.rate_hz = 1e6 / double(f.rows.at(1).t - f.rows.at(0).t);
    for (const FrameRow& r : f.rows) m.ref.v.push_back(r.volts);
    return m;
}

struct Meter {
    const char* name;
    std::function<Made(const TempDir&)> make;
    plat::RangeSwitch range;
    double full_scale;
};
void PrintTo(const Meter& c, std::ostream* os) { *os << c.name; }

class ReplayVoltmeter : public testing::TestWithParam<Meter> {};

TEST_P(ReplayVoltmeter, EachReadingIsTheRecordingAtItsConversion) {
    const Meter& c = GetParam();
    TempDir d;
    Made m = c.make(d);
    ASSERT_FALSE(m.ref.v.empty());

    ScreenRig r;
    r.unit.set_source(input(m.signal));
    r.unit.set_range(c.range);
    Conversions conv(r.h);
    r.h.pc.tap = &conv;
    r.h.keys.add(plat::key::Esc, 2'000'000);
    r.h.call([] { dvm(); });
    ASSERT_GE(conv.at.size(), 5u);

    // Reading k is on the screen when conversion k + 1 starts; the last stays.
    std::vector<std::string> lines(conv.shown_before.begin() + 1, conv.shown_before.end());
    lines.push_back(r.h.line(3));
    double lo = 1e9, hi = -1e9;
    for (size_t k = 0; k < lines.size(); ++k) {
        float range = 0, volts = 0;
        unsigned code = 0;
        ASSERT_EQ(std::sscanf(lines[k].c_str(), "Range %f A/D reading %x Voltage %f", &range, &code, &volts), 3)
            << lines[k];
        EXPECT_EQ(range, float(c.full_scale));
        double want = std::clamp(m.amp * m.ref.at(double(conv.at[k])) + m.offset, -c.full_scale, c.full_scale);
        EXPECT_NEAR(volts, want, c.full_scale / 128 + 0.005) << "reading " << k << ": " << lines[k];
        lo = std::min(lo, want);
        hi = std::max(hi, want);
    }
    EXPECT_GT(hi - lo, c.full_scale / 8) << "readings that differ, so each one counts";
}

INSTANTIATE_TEST_SUITE_P(
    Replay, ReplayVoltmeter,
    testing::Values(Meter{"SigrokSession", sigrok_square, plat::RangeSwitch::V12, 12.0},
                    Meter{"SoxFlac", sox_tone, plat::RangeSwitch::V2_4, 2.4},
                    Meter{"VelkorsOwnCsv", velkor_frame, plat::RangeSwitch::V2_4, 2.4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::test

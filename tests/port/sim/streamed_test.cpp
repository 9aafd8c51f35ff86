// A recording streamed from its file gives the frames it gives held whole in
// memory, column for column: on the replay suite's kinds of file (sox tones
// in every format it writes, a stereo file, sigrok-cli demo sessions of many
// chunks, stored in the order of their numbers or not), at frames early, late
// and across the loop's seam.
#include <gtest/gtest.h>

#include <ostream>
#include <set>

#include "formats/audio.h"
#include "formats/framecsv.h"
#include "formats/srzip.h"
#include "port/sim/recording.h"
#include "port/sim/simfactory.h"
#include "replay_rig.h"

namespace velkor::test {
namespace {

enum class Kind { Audio, Session, FrameCsv };

struct Streamed {
    const char* name;
    const char* make;  // sh commands in the test's directory, making `file`
    const char* file;
    Kind kind;
    const char* keys;  // after file=PATH
};
void PrintTo(const Streamed& c, std::ostream* os) { *os << c.name; }

// The recording read whole by its format and held, as the replay did before
// it streamed.
std::shared_ptr<const plat::SignalSource> held(const std::string& path, Kind kind, const std::string& keys) {
    std::string error;
    auto input = plat::parse_input("file=" + path + keys, error);
    EXPECT_TRUE(input) << error;
    const auto& spec = std::get<plat::ReplaySpec>(*input);
    std::string bytes = slurp(path);
    plat::Bytes b(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    auto rec = kind == Kind::Audio     ? plat::read_audio(b, error)
               : kind == Kind::Session ? plat::read_srzip(b, error)
                                       : plat::read_scope_csv(b, error);
    EXPECT_TRUE(rec) << error;
    if (!rec) return nullptr;
    return std::make_shared<plat::Replay>(std::move(*rec), spec.loop, spec.amp_v, spec.offset_v);
}

void expect_same_frames(const Frame& streamed, const Frame& reference, const std::string& where) {
    ASSERT_EQ(streamed.rows.size(), 640u) << where;
    ASSERT_EQ(reference.rows.size(), 640u) << where;
    EXPECT_EQ(streamed.armed_at, reference.armed_at) << where;
    for (size_t x = 0; x < 640; ++x)
        ASSERT_EQ(streamed.rows[x].code, reference.rows[x].code) << "column " << x << ", " << where;
}

class StreamedReplay : public testing::TestWithParam<Streamed> {};

TEST_P(StreamedReplay, SavesTheFramesOfTheRecordingHeldWhole) {
    const Streamed& c = GetParam();
    TempDir d;
    Shell made = sh("cd " + shq(d.path()) + " && " + c.make);
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string path = d.file(c.file);
    auto whole = held(path, c.kind, c.keys);
    ASSERT_TRUE(whole);
    // Early, late in the file, and over its end (the recordings last 0.7 to
    // 1.3 s; the program's own start takes a little of that).
    for (uint64_t start_us : {0ull, 250'000ull, 1'190'000ull, 3'000'000ull}) {
        TempDir b;
        Frame reference = scope_frame(whole, plat::RangeSwitch::V12, b.path(), start_us);
        std::set<int> codes;
        for (const FrameRow& r : reference.rows) codes.insert(r.code);
        if (start_us == 0) {
            EXPECT_GT(codes.size(), 1u) << "a frame that shows the signal move";
        }
        // As the program streams it, and through a window a fraction of a
        // frame wide.
        for (uint64_t window : {plat::StreamReading{}.window, uint64_t(97)}) {
            TempDir a;
            Frame f =
                scope_frame(streamed("file=" + path + c.keys, window), plat::RangeSwitch::V12, a.path(), start_us);
            expect_same_frames(f, reference, "window " + std::to_string(window) + ", from " + std::to_string(start_us) +
                                                 " us");
        }
    }
}

#define DEMO "sigrok-cli -d demo:analog_channels=1:logic_channels=0 --config samplerate=230000 "
#define TONE "sox -n -r 48000 "

INSTANTIATE_TEST_SUITE_P(
    Replay, StreamedReplay,
    testing::Values(
        Streamed{"WavSine", TONE "-c 1 t.wav synth 1.2 sine 50", "t.wav", Kind::Audio, ",amp=4"},
        Streamed{"WavHeld", TONE "-c 1 t.wav synth 0.7 square 30", "t.wav", Kind::Audio, ",loop=0,amp=3"},
        Streamed{"StereoWavFirstChannel", TONE "-c 2 t.wav synth 1.2 sine 50 sine 310", "t.wav", Kind::Audio,
                 ",amp=5,offset=1"},
        Streamed{"Flac", TONE "-c 1 t.flac synth 1.2 square 70", "t.flac", Kind::Audio, ",amp=2"},
        Streamed{"Ogg", TONE "-c 1 t.ogg synth 1.2 sine 40 vol 0.8", "t.ogg", Kind::Audio, ",amp=6"},
        Streamed{"SessionOfManyChunks", DEMO "--samples 300000 -o s.sr", "s.sr", Kind::Session, ""},
        Streamed{"SessionStoredOutOfOrder",
                 DEMO "--samples 250000 -o s.sr && python3 -c \"import zipfile,random;"
                      "z=zipfile.ZipFile('s.sr');m=z.infolist();random.Random(7).shuffle(m);"
                      "o=zipfile.ZipFile('r.sr','w');[o.writestr(i,z.read(i.filename)) for i in m]\"",
                 "r.sr", Kind::Session, ",amp=0.5"},
        Streamed{"SessionHeld", DEMO "--samples 280001 -o s.sr", "s.sr", Kind::Session, ",loop=0,offset=-2"},
        Streamed{"FrameCsv",
                 "awk 'BEGIN{print \"column,time_us,code,volts\";for(i=0;i<12000;i++)"
                 "printf \"%d,%d,%d,%.6f\\n\",i,i*100,0,sin(i/40)*5}' > f.csv",
                 "f.csv", Kind::FrameCsv, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::test

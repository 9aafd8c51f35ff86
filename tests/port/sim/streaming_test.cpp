// A recording streamed while it plays: one longer than memory would hold,
// the seam where a loop starts again, a file cut short or found bad while it
// plays (a loss: the unit holds its last value, the run ends with 1), and a
// paced clock: a file a little late is waited for, one that cannot keep up
// is a note and the sampling goes on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "formats/audio.h"
#include "port/sim/recording.h"
#include "port/sim/simfactory.h"
#include "port/sim/streamreplay.h"
#include "replay_rig.h"

namespace velkor::test {
namespace {

struct Told final : plat::Reports {
    std::vector<std::string> losses, notes;
    void lost(const std::string& line) override { losses.push_back(line); }
    void lost_on_closing(const std::string& line) override { losses.push_back(line); }
    void noted(const std::string& line) override { notes.push_back(line); }
    void shown(const std::string&) override {}
};

// A session at 1 MS/s of more than 2^26 samples (67.1 s), in chunks of 2^20
// samples, each level held for 1000 samples: level(k) = (k / 1000) % 21 - 10.
constexpr uint64_t long_samples = (uint64_t(1) << 26) + 3 * (uint64_t(1) << 20);
double level(uint64_t k) { return double((k / 1000) % 21) - 10.0; }

TEST(StreamedSession, LongerThanTwoToThe26SamplesPlaysItsLateFramesRight) {
    TempDir d;
    const std::string path = d.file("long.sr");
    Shell made = sh("python3 -c " + shq(
        "import struct,zipfile\n"
        "z=zipfile.ZipFile('" + path + "','w',zipfile.ZIP_DEFLATED,compresslevel=1)\n"
        "z.writestr('version','2')\n"
        "z.writestr('metadata','[device 1]\\nsamplerate=1 MHz\\ntotal analog=1\\nanalog1=A0\\n')\n"
        "lv=[struct.pack('<f',float(n-10)) for n in range(21)]\n"
        "C=1<<20\n"
        "for m in range(" + std::to_string(long_samples >> 20) + "):\n"
        "  a=m*C; parts=[]; k=a\n"
        "  while k<a+C:\n"
        "    e=min(a+C,(k//1000+1)*1000); parts.append(lv[(k//1000)%21]*(e-k)); k=e\n"
        "  z.writestr('analog-1-1-%d'%(m+1),b''.join(parts))\n"));
    ASSERT_EQ(made.status, 0) << made.out;

    // Frames from 67.2 s on: past sample 2^26, in the last chunks.
    for (uint64_t start_us : {67'200'000ull, 69'000'000ull}) {
        TempDir out;
        Frame f = scope_frame(streamed("file=" + path + ",loop=0", plat::StreamReading{}.window),
                              plat::RangeSwitch::V12, out.path(), start_us);
        ASSERT_EQ(f.rows.size(), 640u);
        ASSERT_GT(f.instant(0), uint64_t(1) << 26);
        ASSERT_LT(f.instant(639), long_samples);
        const double step = 12.0 / 128;
        for (int x = 0; x < 640; ++x) {
            uint64_t k = f.instant(x);  // one sample a microsecond
            double lo = std::min(level(k), level(k + 1)), hi = std::max(level(k), level(k + 1));
            ASSERT_GE(f.rows[size_t(x)].volts, lo - step) << "column " << x << " at sample " << k;
            ASSERT_LE(f.rows[size_t(x)].volts, hi + step) << "column " << x << " at sample " << k;
        }
    }
}

// A frame whose instants run over the end of a looping recording and on
// from its start: streamed through a small window, as held whole.
TEST(StreamedLoop, FrameOverTheSeamIsTheHeldOnes) {
    TempDir d;
    const std::string path = d.file("t.wav");
    Shell made = sh("sox -n -r 48000 -c 1 " + shq(path) + " synth 0.5 sawtooth 33");
    ASSERT_EQ(made.status, 0) << made.out;
    std::string bytes = slurp(path), error;
    auto rec = plat::read_audio(plat::Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error);
    ASSERT_TRUE(rec) << error;
    auto whole = std::make_shared<plat::Replay>(*rec, true, 5.0, 0.0);
    const uint64_t length_us = rec->samples.size() * 1000000 / 48000;

    // Where the frame starts after a given start of the clock (the program's
    // own steps before it), so that the next one lands across the seam.
    TempDir probe;
    uint64_t lead = scope_frame(whole, plat::RangeSwitch::V12, probe.path(), 0).instant(0);
    uint64_t start = 3 * length_us - lead - 20'000;
    TempDir a, b;
    Frame reference = scope_frame(whole, plat::RangeSwitch::V12, a.path(), start);
    Frame f = scope_frame(streamed("file=" + path + ",amp=5", 97), plat::RangeSwitch::V12, b.path(), start);
    ASSERT_EQ(f.rows.size(), 640u);
    ASSERT_EQ(reference.rows.size(), 640u);
    ASSERT_GT(f.instant(639) % length_us, 0u);
    ASSERT_LT(f.instant(0) % length_us, length_us);
    ASSERT_GT(f.instant(0) % length_us, f.instant(639) % length_us) << "the frame runs over the seam";
    for (size_t x = 0; x < 640; ++x) ASSERT_EQ(f.rows[x].code, reference.rows[x].code) << "column " << x;
}

struct Broken {
    const char* name;
    const char* make;    // sh commands in the test's directory, making `file`
    const char* file;
    const char* spoil;   // sh commands that spoil it once it is open
    const char* reason;  // in the loss's line
};
void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }

class SpoiledWhilePlaying : public testing::TestWithParam<Broken> {};

// Opened and playing, then spoiled: the frames past the fault hold the last
// value, the run tells the loss once and ends with status 1.
TEST_P(SpoiledWhilePlaying, IsALossAndTheUnitHoldsItsLastValue) {
    const Broken& c = GetParam();
    TempDir d;
    Shell made = sh("cd " + shq(d.path()) + " && " + c.make);
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string path = d.file(c.file);
    ScreenRig r;
    r.unit.set_source(streamed("file=" + path + ",amp=4", 4096, &r.h.session.report));
    r.unit.set_range(plat::RangeSwitch::V12);
    Shell spoiled = sh("cd " + shq(d.path()) + " && " + c.spoil);
    ASSERT_EQ(spoiled.status, 0) << spoiled.out;
    r.h.session.outputs.save_dir = d.path();
    r.h.pc.clock.advance_to(1'500'000);  // past the spoiled part
    r.key_after_pass(2);
    r.run_scope();

    const auto& losses = r.h.session.report.losses();
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_NE(losses[0].find("replay of " + path + " stopped: "), std::string::npos) << losses[0];
    EXPECT_NE(losses[0].find(c.reason), std::string::npos) << losses[0];
    EXPECT_NE(losses[0].find("the unit holds its last value"), std::string::npos) << losses[0];
    EXPECT_EQ(r.h.session.report.final_status(0), 1);
    auto rows = frame_rows(d.file("scope-0001.csv"));
    ASSERT_EQ(rows.size(), 640u);
    for (const FrameRow& row : rows) ASSERT_EQ(row.code, rows[0].code) << "column " << row.col << " " << losses[0];
}

// A session of chunks of these many samples (random, +-2 V) at RATE,
// written by Python's zipfile in METHOD. The unit samples every 100 us,
// through a window of 4096 samples that the opening read fills from the
// start: the spoiled parts lie past it.
#define FAST_SESSION(METHOD, RATE, SIZES)                                                                    \
    "python3 -c \"import random,struct,zipfile as Z;r=random.Random(3);z=Z.ZipFile('s.sr','w',Z." METHOD ");" \
    "[z.writestr('analog-1-1-%d'%(m+1),struct.pack('<%df'%n,*[r.uniform(-2,2) for _ in range(n)])) "        \
    "for m,n in enumerate([" SIZES "])];z.writestr('version','2');"                                           \
    "z.writestr('metadata','[device 1]\\nsamplerate=" RATE "\\ntotal analog=1\\nanalog1=A0\\n')\""
// Where the local header of chunk M of s.sr starts, and where its data.
#define HEADER_OF(M) "$(python3 -c \"import zipfile;print(zipfile.ZipFile('s.sr').getinfo('analog-1-1-" #M "').header_offset)\")"
#define DATA_OF(M) "$((" HEADER_OF(M) " + 30 + 12))"
// unzip finds the spoil.
#define UNZIP_FAILS " && ! unzip -tq s.sr >/dev/null 2>&1"

INSTANTIATE_TEST_SUITE_P(
    Replay, SpoiledWhilePlaying,
    testing::Values(
        Broken{"WavCutShort", "sox -n -r 48000 -c 1 t.wav synth 3 sine 50", "t.wav", "truncate -s 40000 t.wav",
               "the file shrank to 40000 bytes while it played"},
        Broken{"SessionCutShort",
               "sigrok-cli -d demo:analog_channels=1:logic_channels=0 --config samplerate=230000 --samples 300000 "
               "-o s.sr",
               "s.sr", "truncate -s 3000 s.sr", "the file shrank to 3000 bytes while it played"},
        Broken{"SessionWithABadSampleLate",
               "python3 -c \"import struct,zipfile;z=zipfile.ZipFile('s.sr','w');z.writestr('version','2');"
               "z.writestr('metadata','[device 1]\\nsamplerate=100 kHz\\ntotal analog=1\\nanalog1=A0\\n');"
               "z.writestr('analog-1-1-1',struct.pack('<f',1.0)*100000+struct.pack('<I',0x7fc00000)*200000)\"",
               "s.sr", "true", "is not a finite number"},
        // One bit of sample 5000 turned over. At 100 MHz the unit's samples
        // lie 10,000 apart, farther than the window: each is a read of its
        // own, that the unit waits for, of the chunk from its start to 4096
        // samples past the one asked; one in three reaches the chunk's end,
        // where its CRC is checked.
        Broken{"StoredChunkBitFlipped", FAST_SESSION("ZIP_STORED", "100 MHz", "6000"), "s.sr",
               "at=$((" DATA_OF(1) " + 20000)) && b=$(od -An -tu1 -j $at -N1 s.sr) && "
               "printf \"$(printf '\\\\%o' $((b ^ 1)))\" | dd of=s.sr bs=1 seek=$at conv=notrunc 2>/dev/null" UNZIP_FAILS,
               "analog-1-1-1 is damaged: its CRC does not match"},
        // 30 ms at 10 MHz, its second chunk from 20 ms on: every frame reads
        // into it. The first block of its deflate stream made of type 3,
        // which none is.
        Broken{"DeflatedChunkGarbage", FAST_SESSION("ZIP_DEFLATED", "10 MHz", "200000,100000"), "s.sr",
               "head -c 64 /dev/zero | tr '\\0' '\\377' | dd of=s.sr bs=1 seek=" DATA_OF(2) " conv=notrunc 2>/dev/null" UNZIP_FAILS,
               "analog-1-1-2 is damaged"},
        Broken{"LaterLocalHeaderSpoiled", FAST_SESSION("ZIP_DEFLATED", "10 MHz", "200000,100000"), "s.sr",
               "printf Q | dd of=s.sr bs=1 seek=" HEADER_OF(2) " conv=notrunc 2>/dev/null" UNZIP_FAILS,
               "analog-1-1-2 is damaged: no local header where the directory points"}),
    [](const auto& info) { return std::string(info.param.name); });

// Samples that come only when the test lets them: the first block at once,
// then nothing until released, or each read late by a delay.
class SlowDisk final : public plat::SampleStream {
public:
    explicit SlowDisk(std::chrono::milliseconds late = std::chrono::hours(1)) : late_(late) {
        count_ = 1'000'000;
        rate_samples_ = 1;
        rate_per_us_ = 1;
    }
    bool read(uint64_t first, std::span<float> out, std::string&) override {
        std::unique_lock lk(m_);
        if (reads_++ > 0) cv_.wait_for(lk, late_, [&] { return released_; });
        for (size_t q = 0; q < out.size(); ++q) out[q] = float((first + q) % 1000) / 1000.0f;
        return true;
    }
    void release() {
        std::lock_guard lk(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    std::chrono::milliseconds late_;
    std::mutex m_;
    std::condition_variable cv_;
    int reads_ = 0;
    bool released_ = false;
};

TEST(StreamedPaced, ADiskBehindTheClockIsANoteNotAWaitForEver) {
    Told told;
    auto disk = std::make_unique<SlowDisk>();
    SlowDisk* slow = disk.get();
    {
        plat::StreamedReplay replay(std::move(disk), "slow.sr", true, 1.0, 0.0,
                                    {.reports = &told, .keep_pace = true, .window = 2048});
        EXPECT_NEAR(replay.volts(500), 0.5, 1e-6) << "the first block is read before the run starts";
        // Far past what is read, and never read: the last value after a
        // bounded wait, and a note; then the last value without a wait.
        EXPECT_NEAR(replay.volts(700'000), 0.5, 1e-6);
        EXPECT_NEAR(replay.volts(700'001), 0.5, 1e-6);
        ASSERT_EQ(told.notes.size(), 1u);
        EXPECT_NE(told.notes[0].find("replay of slow.sr: reading the file fell behind the clock"), std::string::npos)
            << told.notes[0];
        EXPECT_TRUE(told.losses.empty());
        slow->release();
    }
}

// The first look long after the start (a menu was shown), or a seek far
// ahead, on a disk late by less than the wait: the recording's own value,
// no note. Asked at once, then 50 ms after it was opened.
TEST(StreamedPaced, ASampleALittleLateIsWaitedFor) {
    for (auto late : {std::chrono::milliseconds(0), std::chrono::milliseconds(30)}) {
        Told told;
        plat::StreamedReplay replay(std::make_unique<SlowDisk>(late), "late.sr", true, 1.0, 0.0,
                                    {.reports = &told, .keep_pace = true, .window = 2048});
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (uint64_t t : {uint64_t(50'000), uint64_t(50'700), uint64_t(900'123), uint64_t(10'000)})
            EXPECT_NEAR(replay.volts(t), double(t % 1000) / 1000.0, 1e-6) << t << " us, " << late.count() << " ms late";
        EXPECT_TRUE(told.notes.empty()) << told.notes[0];
        EXPECT_TRUE(told.losses.empty());
    }
}

}  // namespace
}  // namespace velkor::test

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "e2e/tmux.h"
#include "support/pngread.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

// A steady 1.5 V recorded by sigrok's demo device reads 1.50 on the voltmeter.
TEST(EndToEnd, VoltmeterReadsASigrokCapture) {
    TempDir d;
    std::string path = d.file("level.sr");
    std::string make = "sigrok-cli -d demo:analog_channels=1:logic_channels=0 -g A0 --config amplitude=0:offset=1.5 "
                       "--samples 100 -o " + path + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Tmux t("--signal file=" + path);
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F1");
    EXPECT_TRUE(t.wait_for("Range  2.40  A/D reading cf  Voltage   1.50")) << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

// A recording cut short while it plays: the replay's loss is on the status
// line at once and on standard error at the end, and the run ends with 1.
TEST(EndToEnd, RecordingCutShortWhilePlayingIsALoss) {
    TempDir d;
    std::string path = d.file("tone.wav");
    // At 192 kHz the window the replay reads ahead is under 1.4 s of it.
    std::string make = "sox -n -r 192000 -c 1 " + path + " synth 8 sine 50";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Tmux t("--signal file=" + path, 160, 30);
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    ASSERT_EQ(truncate(path.c_str(), 100000), 0);
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("the file shrank to 100000 bytes", std::chrono::seconds(20))) << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 1);
    const std::string err = slurp(t.dir() + "/stderr.txt");
    EXPECT_EQ(err.find("velkor: replay of " + path + " stopped: "), 0u) << err;
    EXPECT_NE(err.find(": the file shrank to 100000 bytes while it played; the unit holds its last value\n"),
              std::string::npos)
        << err;
}

// At 16 MS/s the window read ahead holds 16 ms of the recording: the first
// sample the scope or the voltmeter asks for after a menu lies far past
// it. Read in time (the sampling waits for it), no value was held, so no
// note says one was.
TEST(EndToEnd, AFastRecordingPlaysWithNoNoteOfFallingBehind) {
    WorkDir d;
    ASSERT_EQ(run_shell("sox -n -r 16000000 -b 16 -c 1 fast.wav synth 1 sine 10000").status, 0);
    ShellRun r = run_shell("timeout 120 " VELKOR_BINARY " --display none --signal file=fast.wav --keys "
                           "'F7 wait=2 Esc F1 wait=1 Esc F7 wait=1 Esc F10' </dev/null 2>err");
    const std::string err = slurp(d.file("err"));
    EXPECT_EQ(r.status, 0) << err;
    EXPECT_EQ(err.find("fell behind"), std::string::npos) << err;
}

}  // namespace
}  // namespace velkor::test

// A recording on a file system whose reads stall (a network mount, a dying
// disk): a stop signal ends the run whether the stall comes at the start,
// while the header or the directory is read, or while the file plays, in
// the reader thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child.h"
#include "e2e/stallfile.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

struct Stall {
    const char* name;
    const char* make;   // makes the recording, in the test's folder
    const char* file;
    const char* after;  // prints the first byte whose read stalls
    uint64_t until;     // the first whose read does not again (0: the end)
    bool playing;       // the stall comes once the run is under way
    int sig;
};

// A session of stored float chunks, as the sigrok-cli of a fast logger
// writes one, 2 M samples at 1 MHz.
#define STORED_SESSION                                                                                          \
    "/usr/bin/python3 -c \"import math,struct,zipfile;z=zipfile.ZipFile('s.sr','w',zipfile.ZIP_STORED);"        \
    "z.writestr('version','2');z.writestr('metadata','[device 1]\\ntotal analog=1\\nanalog1=A0\\nsamplerate=1 MHz\\n');"     \
    "w=struct.pack('<1000f',*[math.sin(i/159.0) for i in range(1000)]);"                                        \
    "[z.writestr('analog-1-1-%d'%k,w*1000) for k in (1,2)]\""

#define DEMO_SESSION \
    "sigrok-cli -d demo:analog_channels=1:logic_channels=0 --config samplerate=1000 --samples 1000 -o s.sr"

const Stall stalls[] = {
    // libsndfile reading the header, through the bytes velkor hands it.
    {"WavHeaderAtStart", "sox -n -r 48000 -b 16 -c 1 t.wav synth 1 sine 50", "t.wav", "echo 40", 0, false, SIGTERM},
    // The first samples, which the start waits for the reader thread to read.
    {"WavFirstSamplesAtStart", "sox -n -r 48000 -b 16 -c 1 t.wav synth 1 sine 50", "t.wav", "echo 20000", 0, false,
     SIGTERM},
    // The end record and the directory, looked for at start.
    {"SessionDirectoryAtStart", DEMO_SESSION, "s.sr",
     "/usr/bin/python3 -c \"import zipfile;print(zipfile.ZipFile('s.sr').start_dir+10)\"", 0, false, SIGTERM},
    {"SessionEndRecordAtStartOnCtrlC", DEMO_SESSION, "s.sr", "echo $(($(stat -c %s s.sr) - 22))", 0, false, SIGINT},
    // 1 MB in: past what the start reads, reached by the reader within a
    // second of play.
    {"WavWhilePlaying", "sox -n -r 1000000 -b 16 -c 1 t.wav synth 4 sine 1000", "t.wav", "echo 1000000", 0, true,
     SIGTERM},
    {"WavWhilePlayingOnHangUp", "sox -n -r 1000000 -b 16 -c 1 t.wav synth 4 sine 1000", "t.wav", "echo 1000000", 0,
     true, SIGHUP},
    // Inside the first chunk only: the directory at the end is read at start.
    {"SessionWhilePlaying", STORED_SESSION, "s.sr", "echo 2000000", 3000000, true, SIGTERM},
};

class StalledRecording : public testing::TestWithParam<Stall> {
protected:
    void SetUp() override {
        static const std::string why = why_no_stalled_file();
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

// velkor replaying path on the voltmeter.
pid_t start_velkor(const std::string& dir, const std::string& path) {
    return start_child(dir, {VELKOR_BINARY, "--display", "none", "--signal", "file=" + path, "--dvm-log", "dvm.csv",
                             "--keys", "F1 wait=120 Esc F10"});
}

int lines_in(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

TEST_P(StalledRecording, AStopSignalEndsTheRunWithItsStatus) {
    const Stall& s = GetParam();
    WorkDir d;
    ASSERT_EQ(run_shell(std::string(s.make) + " >/dev/null 2>&1").status, 0) << s.make;
    ShellRun after = run_shell(s.after);
    ASSERT_EQ(after.status, 0) << s.after;
    StalledFile stalled(d.file(s.file), std::stoull(after.out), s.until);
    ASSERT_TRUE(stalled.ok()) << stalled.error();

    pid_t pid = start_velkor(d.path(), stalled.path());
    ASSERT_GT(pid, 0);
    bool stalls = stalled.wait_log("stalled ", 30s);
    if (s.playing) {
        // Under way: the voltmeter writes its readings, the stall or not.
        auto until = std::chrono::steady_clock::now() + 30s;
        while (lines_in(slurp(d.file("dvm.csv"))) < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
        EXPECT_GE(lines_in(slurp(d.file("dvm.csv"))), 3) << "the run got under way";
    } else {
        EXPECT_FALSE(std::filesystem::exists(d.file("dvm.csv"))) << "the start was still reading";
    }
    if (!stalls) {
        kill(pid, SIGKILL);
        wait_exit(pid, 30s);
        FAIL() << "no read stalled: " << stalled.log() << slurp(d.file("err"));
    }

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pid, s.sig), 0);
    const int status = wait_exit(pid, 30s);
    if (status < 0) {
        kill(pid, SIGKILL);
        wait_exit(pid, 30s);
    }
    const auto took = std::chrono::steady_clock::now() - asked;
    const std::string err = slurp(d.file("err"));
    EXPECT_EQ(status, 128 + s.sig) << err << stalled.log();
    // Loosely: the bound of the wait is many times this.
    EXPECT_LT(took, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    // The read given up for the stop is no fault of the file's.
    EXPECT_EQ(err.find("stopped:"), std::string::npos) << err;
    EXPECT_EQ(err.find("not a recording"), std::string::npos) << err;
    EXPECT_TRUE(stalled.wait_log("interrupted ", 10s)) << "the stalled read was interrupted: " << stalled.log();
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, StalledRecording, testing::ValuesIn(stalls),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkor::test

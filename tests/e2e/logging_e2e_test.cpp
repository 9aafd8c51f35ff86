#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "e2e/tmux.h"
#include "support/referee.h"
#include "support/smallfs.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

const char* const menu = "F1  - DVM mode";

// The voltmeter's live statistics under the screen, and a log that a
// SIGKILL leaves in whole lines.
TEST(EndToEnd, DvmLogKilledLeavesWholeLines) {
    Tmux t("--signal sine,freq=0.5,amp=1 --dvm-log dvm.csv", 100, 30);
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("n 8  min")) << t.text();
    long n = 0;
    double lo = 0, hi = 0, mean = 0;
    std::string status = t.screen().back();
    size_t at = status.find("n ");
    ASSERT_NE(at, std::string::npos) << status;
    EXPECT_EQ(std::sscanf(status.c_str() + at, "n %ld  min %lf V  max %lf V  mean %lf V", &n, &lo, &hi, &mean), 4)
        << status;
    EXPECT_LE(lo, mean);
    EXPECT_LE(mean, hi);
    t.signal(SIGKILL);
    EXPECT_EQ(t.wait_exit(), 128 + SIGKILL);

    std::string log = slurp(t.dir() + "/dvm.csv");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n') << "no half line at the end";
    std::stringstream lines(log);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "time,elapsed_s,range_v,code,volts");
    int whole = 0;
    while (std::getline(lines, line)) {
        char time[40];
        double e, r, v;
        int code, used = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%39[^,],%lf,%lf,%d,%lf%n", time, &e, &r, &code, &v, &used), 5) << line;
        ASSERT_EQ(size_t(used), line.size()) << line;
        ++whole;
    }
    EXPECT_GE(whole, 8);
}

// --record-max 3 over a NORM run: three numbered frames that sigrok-cli
// opens, and the note; the scope goes on and the run ends well.
TEST(EndToEnd, RecordKeepsThreeFramesThenSaysSo) {
    Tmux t("--signal square,freq=100 --record . --record-max 3", 120, 30);
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys("F2 F2");
    ASSERT_TRUE(t.wait_for("SCOPE mode : NORM")) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("recording stopped: 3 frames, as --record-max asks")) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    for (const char* name : {"scope-0001.sr", "scope-0002.sr", "scope-0003.sr"}) {
        ToolRun show = run_tool("sigrok-cli -i " + t.dir() + "/" + name + " --show");
        EXPECT_EQ(show.status, 0) << name << ": " << show.out;
        EXPECT_NE(show.out.find("Analog sample count: 640"), std::string::npos) << name << ": " << show.out;
    }
    EXPECT_FALSE(std::filesystem::exists(t.dir() + "/scope-0004.png"));
}

// A file system short of room: the recording stops with the reason, which
// is on standard error at the end, and the exit status is 1.
TEST(EndToEnd, RecordOnAFullDiskStopsAndTheRunEndsWithStatus1) {
    SmallFs fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.why_not();
    const std::string line = "recording stopped: " + fs.path() + ": less than 64 MB free";
    Tmux t("--signal sine --record " + fs.path(), 120, 30);
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for(line)) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_NE(slurp(t.dir() + "/stderr.txt").find("velkor: " + line + "\n"), std::string::npos)
        << slurp(t.dir() + "/stderr.txt");
}

}  // namespace
}  // namespace velkor::test

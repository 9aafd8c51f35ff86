#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

#include "e2e/texts.h"
#include "e2e/tmux.h"
#include "support/referee.h"
#include "support/shell.h"
#include "support/smallfs.h"

namespace velkor::test {
namespace {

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

// The system calls on the log, as strace saw them: "write(4</dir/dvm.csv>,
// ...", "fsync(4</dir/dvm.csv>) = 0".
struct LogCalls {
    size_t writes = 0;
    bool synced_after_last_write = false;
};

LogCalls log_calls(const std::string& trace, const std::string& log) {
    LogCalls c;
    const std::string fd_of_log = "<" + log + ">";
    std::stringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(fd_of_log) == std::string::npos) continue;
        if (line.starts_with("write(")) {
            ++c.writes;
            c.synced_after_last_write = false;
        } else if ((line.starts_with("fsync(") || line.starts_with("fdatasync(")) && line.ends_with("= 0")) {
            c.synced_after_last_write = true;
        }
    }
    return c;
}

struct WayOut {
    const char* name;
    const char* keys;  // "" : a signal ends the run
    int signal;
    int status;  // -1: the run goes on at the menu
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.name; }

class DvmLogSynced : public testing::TestWithParam<WayOut> {};

// Every way out of the voltmeter puts the log on the disk, not only in the
// kernel's cache: after its last reading the log is synced, when the screen
// closes (seen while velkor still runs) and when a key or a signal ends the
// run on the screen.
TEST_P(DvmLogSynced, AfterTheLastReading) {
    const WayOut& w = GetParam();
    // strace -D: velkor keeps the pid the test signals; -y names each file.
    Tmux t("--signal sine,freq=0.5,amp=1 --dvm-log dvm.csv", 100, 30, "278\n", "",
           "strace -D -qq -y -e trace=write,fsync,fdatasync -e signal=none -o strace.txt");
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("n 3  min")) << t.text();
    const std::string log = t.dir() + "/dvm.csv";
    if (*w.keys) {
        t.keys(w.keys);
    } else {
        t.signal(w.signal);
    }
    if (w.status < 0) {
        ASSERT_TRUE(t.wait_for(menu)) << t.text();
        LogCalls open = log_calls(slurp(t.dir() + "/strace.txt"), log);
        EXPECT_GE(open.writes, 4u) << "the header and three readings";
        EXPECT_TRUE(open.synced_after_last_write) << "synced as the screen closed";
        t.keys("F10");
        EXPECT_EQ(t.wait_exit(), 0);
    } else {
        EXPECT_EQ(t.wait_exit(), w.status);
    }
    LogCalls all = log_calls(slurp(t.dir() + "/strace.txt"), log);
    EXPECT_GE(all.writes, 4u);
    EXPECT_TRUE(all.synced_after_last_write) << slurp(t.dir() + "/strace.txt").substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, DvmLogSynced,
                         testing::Values(WayOut{"EscClosesTheScreen", "Escape", 0, -1},
                                         WayOut{"CtrlCEndsTheRun", "C-c", 0, 128 + SIGINT},
                                         WayOut{"SigtermEndsTheRun", "", SIGTERM, 128 + SIGTERM},
                                         WayOut{"SighupEndsTheRun", "", SIGHUP, 128 + SIGHUP}),
                         [](const auto& i) { return std::string(i.param.name); });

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

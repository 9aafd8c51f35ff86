#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/texts.h"
#include "e2e/tmux.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

const char* const nofile = "CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY";

TEST(EndToEnd, FirstStartWritesTheConfigFileOnF8) {
    std::string written;
    {
        Tmux t("", 80, 25, "");
        ASSERT_TRUE(t.wait_for(nofile)) << t.text();
        t.keys("x");
        ASSERT_TRUE(t.wait_for(title)) << t.text();
        t.keys("F8");
        ASSERT_TRUE(t.wait_for("Select port LPT1 or LPT2 (1/2) :")) << t.text();
        t.keys("Escape 3");
        t.keys("1");
        ASSERT_TRUE(t.wait_for("Select port LPT1 or LPT2 (1/2) :complete - press any key")) << t.text();
        written = slurp(t.dir() + "/VELKOR.CFG");
        EXPECT_EQ(written, "378\n");
        t.keys("x");
        ASSERT_TRUE(t.wait_for(title)) << t.text();
        t.keys("F10");
        EXPECT_EQ(t.wait_exit(), 0);
    }
    // The next start with that file goes straight to the menu.
    Tmux t("", 80, 25, written);
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    EXPECT_EQ(t.text().find("CAN NOT OPEN"), std::string::npos);
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

// F8's new file reaches the disk before it takes the old one's name, so a
// crash or a power cut leaves the old file or the new one, whole: strace
// sees the new file written, synced, then renamed over VELKOR.CFG.
TEST(EndToEnd, TheNewConfigFileIsSyncedBeforeItIsRenamed) {
    Tmux t("", 80, 25, "278\n", "",
           "strace -D -qq -y -e trace=write,fsync,fdatasync,rename,renameat,renameat2 -e signal=none -o strace.txt");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F8");
    ASSERT_TRUE(t.wait_for("Select port LPT1 or LPT2 (1/2) :")) << t.text();
    t.keys("1");
    ASSERT_TRUE(t.wait_for("complete - press any key")) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(slurp(t.dir() + "/VELKOR.CFG"), "378\n");

    // The calls on the new file (VELKOR.CFG.<pid>.<n>), in order.
    const std::string trace = slurp(t.dir() + "/strace.txt");
    std::vector<std::string> calls;
    std::stringstream lines(trace);
    for (std::string line; std::getline(lines, line);)
        if (line.find("VELKOR.CFG.") != std::string::npos) calls.push_back(line.substr(0, line.find('(')));
    ASSERT_EQ(calls.size(), 3u) << trace;
    EXPECT_EQ(calls[0], "write");
    EXPECT_EQ(calls[1], "fsync");
    EXPECT_TRUE(calls[2].starts_with("rename")) << trace;
}

// A FIFO of that name neither holds up the start nor takes the F8 line.
TEST(EndToEnd, AFifoNamedLikeTheConfigFileIsNoFile) {
    Tmux t("", 80, 25, "", "mkfifo VELKOR.CFG");
    ASSERT_TRUE(t.wait_for(nofile)) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F8");
    ASSERT_TRUE(t.wait_for("Select port LPT1 or LPT2 (1/2) :")) << t.text();
    t.keys("1");
    ASSERT_TRUE(t.wait_for("CAN NOT OPEN CONFIG FILE - PRESS ANY KEY")) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    struct stat st;
    ASSERT_EQ(lstat((t.dir() + "/VELKOR.CFG").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Here is no parallel port: the program says so once, goes on, and every
// exchange reports the unit missing instead of hanging.
TEST(EndToEnd, RealUnitWithoutAPortSaysSoAndGoesOn) {
    Tmux t("--unit hw", 80, 26);
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    EXPECT_TRUE(t.wait_for("velkor | ")) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("Unit not responding - check cable and port - press any key")) << t.text();
    // The status line names the address that could not be claimed.
    std::string shown = t.text();
    EXPECT_TRUE(shown.find(" velkor | no parallel port at 0x278") != std::string::npos ||
                shown.find(" velkor | the port at 0x278") != std::string::npos ||
                shown.find(" velkor | cannot open the port at 0x278") != std::string::npos)
        << shown;
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(t.stty_unchanged());
    std::string err = slurp(t.dir() + "/stderr.txt");
    EXPECT_EQ(err.rfind("velkor: ", 0), 0u) << err;
    EXPECT_NE(err.find("parallel port"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
}

}  // namespace
}  // namespace velkor::test

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/picture.h"
#include "e2e/texts.h"
#include "e2e/tmux.h"
#include "support/shell.h"
#include "support/smallfs.h"

namespace velkor::test {
namespace {

// A saved frame reaches the disk before the screen returns to the menu: as
// strace sees it, each of the frame's files is synced after its last write
// and before it takes its frame name, the directory after the last name, and
// measurements.csv after its row.
TEST(EndToEnd, ASavedFrameIsOnTheDiskWhenTheMenuReturns) {
    Tmux t("--signal square --save frames", 100, 30, "278\n", "mkdir frames",
           "strace -D -qq -y -e trace=write,fsync,fdatasync,link,linkat,rename,renameat,renameat2 -e signal=none "
           "-o strace.txt");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("Vpp")) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    const std::string trace = slurp(t.dir() + "/strace.txt");  // while velkor runs on
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    ASSERT_TRUE(std::filesystem::exists(t.dir() + "/frames/scope-0001.sr"));

    const std::string dir = t.dir() + "/frames";
    std::map<std::string, bool> synced;  // each file written in the directory: synced since its last write
    std::vector<std::string> named;      // the frame names given, in order
    bool dir_synced = false, all_synced_when_named = true;
    std::stringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        size_t at = line.find("<" + dir + "/");
        std::string file = at == std::string::npos ? "" : line.substr(at + dir.size() + 2, line.find('>', at) - at - dir.size() - 2);
        if (line.starts_with("write(") && !file.empty()) {
            synced[file] = false;
        } else if ((line.starts_with("fsync(") || line.starts_with("fdatasync(")) && line.ends_with("= 0")) {
            if (!file.empty()) synced[file] = true;
            if (line.find("<" + dir + ">") != std::string::npos) dir_synced = true;
        } else if (line.starts_with("link") || line.starts_with("rename")) {
            for (const char* ext : {".png\"", ".csv\"", ".sr\""})
                if (line.find(std::string("scope-0001") + ext) != std::string::npos) named.push_back(ext);
            for (const auto& [f, ok] : synced)
                if (f != "measurements.csv") all_synced_when_named = all_synced_when_named && ok;
            dir_synced = false;
        }
    }
    EXPECT_EQ(named.size(), 3u) << trace;
    EXPECT_GE(synced.size(), 4u) << "three hidden files and measurements.csv: " << trace;
    EXPECT_TRUE(all_synced_when_named) << trace;
    EXPECT_TRUE(dir_synced) << "the directory synced after the last name: " << trace;
    for (const auto& [f, ok] : synced) EXPECT_TRUE(ok) << f << " not synced after its last write";
}

struct Terminal {
    const char* name;
    int cols, rows;
};

class FailedSaveEndToEnd : public testing::TestWithParam<Terminal> {};

// A frame saved at the close onto a full disk: on a terminal of 25 rows
// (no status line below the text screen) the reason stands on the text
// screen with "press any key" before the menu returns; on a taller one the
// status line says it. Either way it is on standard error at the end, the
// exit status is 1 and no empty file is left.
TEST_P(FailedSaveEndToEnd, FullDiskIsToldAndTheRunEndsWithStatus1) {
    const Terminal& term = GetParam();
    SmallFs fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.why_not();
    fs.fill(0);
    const std::string line = "could not save the frame: " + fs.path() + "/scope-0001.png: No space left on device";

    Tmux t("--signal triangle --save " + fs.path(), term.cols, term.rows);
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    ASSERT_TRUE(single_trace(t));
    t.keys("x");
    if (term.rows <= 25) {
        ASSERT_TRUE(t.wait_for("press any key")) << t.text();
        std::string screen = t.text();
        auto rows = t.screen();
        ASSERT_GE(rows.size(), 3u);
        // The line wraps at the 80th column, as the PC's text screen does.
        EXPECT_EQ(rows[0] + rows[1], line) << screen;
        EXPECT_EQ(rows[2].substr(0, 13), "press any key") << screen;
        EXPECT_EQ(screen.find("F1  - DVM mode"), std::string::npos) << "the menu waits for the key\n" << screen;
        t.keys("x");
    }
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    if (term.rows > 25) {
        EXPECT_NE(t.screen().back().find(line), std::string::npos) << t.text();
    }
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_NE(slurp(t.dir() + "/stderr.txt").find("velkor: " + line + "\n"), std::string::npos)
        << slurp(t.dir() + "/stderr.txt");
    for (const auto& e : std::filesystem::directory_iterator(fs.path()))
        EXPECT_EQ(e.path().filename().string().rfind("scope-", 0), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Save, FailedSaveEndToEnd,
                         testing::Values(Terminal{"Terminal80x25", 80, 25}, Terminal{"Terminal160x30", 160, 30}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test

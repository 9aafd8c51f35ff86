#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/picture.h"
#include "e2e/tmux.h"
#include "support/smallfs.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

const char* const title = "MORLESK VELKOR Rev 1.0";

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

// The terminal as velkor finds it and leaves it: what TERM it refuses, no
// flow control while it runs, pastes read whole, notes too long for the
// status line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e/texts.h"
#include "e2e/tmux.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

struct TermCase {
    const char* name;
    const char* before;  // the shell's text that sets TERM
    const char* line;    // all velkor says, on standard error
};

class UnusableTerminal : public testing::TestWithParam<TermCase> {};

TEST_P(UnusableTerminal, IsRefusedInOneLineWithStatusTwo) {
    Tmux t("", 80, 25, "278\n", GetParam().before);
    EXPECT_EQ(t.wait_exit(), 2);
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), std::string(GetParam().line) + "\n");
    EXPECT_EQ(t.text().find(title), std::string::npos) << t.text();
    EXPECT_TRUE(t.stty_unchanged());
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, UnusableTerminal,
    testing::Values(TermCase{"dumb", "export TERM=dumb",
                             "velkor: the terminal (TERM=dumb) cannot move the cursor: run velkor in one that can (an "
                             "xterm, the Linux console) or use --display window"},
                    TermCase{"unknown", "export TERM=no-such-terminal",
                             "velkor: cannot set up the terminal (TERM=no-such-terminal): the system knows no terminal "
                             "of that type; set TERM to one it knows (xterm, linux; infocmp lists it) or use --display "
                             "window or --display none"},
                    TermCase{"unset", "unset TERM",
                             "velkor: cannot set up the terminal: TERM is not set; set it to the terminal's type "
                             "(TERM=xterm, TERM=linux on the console) or use --display window or --display none"}),
    [](const testing::TestParamInfo<TermCase>& i) { return std::string(i.param.name); });

// Ctrl+S is a key like any other, as on the PC: the screen goes on.
TEST(TerminalEndToEnd, CtrlSDoesNotFreezeTheScreen) {
    Tmux t("");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    EXPECT_NE(t.stty_now().find("-ixon"), std::string::npos) << t.stty_now();
    t.keys("C-s");
    t.keys("F2");
    EXPECT_TRUE(t.wait_for("SCOPE mode : SINGLE")) << t.text();
    t.keys("C-q");
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(t.stty_unchanged());
}

// 600 bytes of F10 sequences pasted at the trigger prompt: however the reads
// cut them, each is one key (which the prompt ignores), none leaves text.
TEST(TerminalEndToEnd, APastedSequenceCutByAReadStaysOneKey) {
    Tmux t("");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F3");
    ASSERT_TRUE(t.wait_for("Enter trigger level in volts :")) << t.text();
    std::string paste;
    while (paste.size() < 600) paste += "\033[21~";
    t.paste(paste);
    t.type("0.5");
    ASSERT_TRUE(t.wait_for("Enter trigger level in volts :0.5\n")) << t.text();
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for("TRIGGER level :  0.50")) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

// A note longer than the status line: shortened there at a word, and said
// whole on standard error once the terminal is back. It is no loss.
TEST(TerminalEndToEnd, ALongNoteIsShortenedAtAWordAndPrintedWholeAtTheEnd) {
    Tmux t("--signal dc,offset=0", 50, 26);
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F2 F2");
    ASSERT_TRUE(t.wait_for("SCOPE mode : NORM")) << t.text();
    t.keys("F7");  // 0 V at a 0 V level arms the trigger and never fires it
    ASSERT_TRUE(t.wait_for(" velkor | simulated unit | waiting for trigger...\n")) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for("F10 - exit")) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"),
              "velkor: waiting for trigger - press any key\n"
              "velkor: the terminal was 50 x 26, smaller than the PC's 80 x 25 screen, so the screen was shown cut: "
              "make it 80 x 25 or larger (80 x 26 shows the status line too)\n");
}

// A terminal too small for the PC's screen shows what fits, with no room to
// say why: said on leaving, at the smallest it was. One large enough says
// nothing.
TEST(TerminalEndToEnd, ATerminalTooSmallForTheScreenIsSaidOnLeaving) {
    {
        Tmux t("", 60, 20);
        ASSERT_TRUE(t.wait_for(title)) << t.text();
        t.keys("F10");
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_EQ(slurp(t.dir() + "/stderr.txt"),
                  "velkor: the terminal was 60 x 20, smaller than the PC's 80 x 25 screen, so the screen was shown "
                  "cut: make it 80 x 25 or larger (80 x 26 shows the status line too)\n");
    }
    {
        Tmux t("");
        ASSERT_TRUE(t.wait_for(title)) << t.text();
        t.keys("F10");
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "");
    }
}

}  // namespace
}  // namespace velkor::test

/*
 * Runs the program in a tmux pane and works its menu with keys and signals, checking the screen,
 * the exit status and the terminal settings left behind. Each test starts its own Tmux and waits
 * for the title first, since a key or signal sent earlier could reach a program not yet ready for
 * it. Where a key opens a prompt, the test waits for its text before typing the answer.
 * wait_exit() comes before stty_unchanged(), so the settings are judged once the program has
 * ended.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "e2e/tmux.h"
#include "support/names.h"

namespace velkor::test {
namespace {

const char* const title_row = "                        MORLESK VELKOR Rev 1.0";

TEST(EndToEnd, MenuKeysAsAPersonUsesThem) {
    Tmux t("");
    ASSERT_TRUE(t.wait_for(title_row)) << t.text();
    auto s = t.screen();
    // Keeps s[7] and s[11] in range; the substr calls then compare only the start of a row.
    ASSERT_GE(s.size(), 16u);
    EXPECT_EQ(s[7].substr(0, 52), "                        F2  - SCOPE mode : CONTINOUS");
    EXPECT_EQ(s[11].substr(0, 80), "                        F6  - ACQUISITION period : 100 uS  Frequency 10.00 KHz");

    t.keys("F2");
    ASSERT_TRUE(t.wait_for("SCOPE mode : SINGLE")) << t.text();
    t.keys("F5");
    ASSERT_TRUE(t.wait_for("TRIGGER position : 5/8")) << t.text();
    t.keys("F6");
    ASSERT_TRUE(t.wait_for("enter acqusition period in uS (60 - 267) :")) << t.text();
    t.type("60");
    t.keys("Enter");
    // 1/60 uS is 16.67 KHz, and 60 is the lowest period the prompt offers. The number stands in
    // three places, hence the extra blank before it.
    ASSERT_TRUE(t.wait_for("period :  60 uS  Frequency 16.67 KHz")) << t.text();
    t.keys("F9");
    // Cannot match the menu itself, where VELKOR is followed by the revision on the same row.
    ASSERT_TRUE(t.wait_for("VELKOR\n\n                        MORLESK")) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title_row)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(t.stty_unchanged());
}

TEST(EndToEnd, F10LeavesTheMenuOnTheTerminal) {
    Tmux t("");
    ASSERT_TRUE(t.wait_for(title_row));
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    auto s = t.screen();
    ASSERT_GE(s.size(), 17u) << t.text();
    EXPECT_EQ(s[1].substr(0, 46), title_row) << t.text();
    EXPECT_EQ(s[15].substr(0, 34), "                        F10 - exit") << t.text();
}

TEST(EndToEnd, EscapeAloneActsAtOnce) {
    Tmux t("");
    ASSERT_TRUE(t.wait_for(title_row));
    t.keys("F3");
    ASSERT_TRUE(t.wait_for("Enter trigger level in volts :"));
    t.type("-3.5");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("TRIGGER level : -3.50")) << t.text();
    // F10 reaches a terminal program as a sequence that itself begins with the escape byte, so the
    // lone Escape just before it must not swallow or spoil it.
    t.keys("Escape F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

// The status expected is 128 plus the signal's number, as a shell reports it: SIGINT is 2, so 130.
struct SignalCase {
    int sig;
    int status;
};

class EndToEndSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(EndToEndSignals, RestoreTheTerminal) {
    Tmux t("");
    ASSERT_TRUE(t.wait_for(title_row));
    t.signal(GetParam().sig);
    EXPECT_EQ(t.wait_exit(), GetParam().status);
    EXPECT_TRUE(t.stty_unchanged());
}

// The numbers written out are Linux's; SIGRTMIN is computed because the C library may settle it
// only at run time.
INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndSignals,
                         testing::Values(SignalCase{SIGINT, 130}, SignalCase{SIGTERM, 143},
                                         SignalCase{SIGHUP, 129}, SignalCase{SIGUSR1, 138},
                                         SignalCase{SIGUSR2, 140}, SignalCase{SIGALRM, 142},
                                         SignalCase{SIGVTALRM, 154}, SignalCase{SIGPROF, 155},
                                         SignalCase{SIGXCPU, 152}, SignalCase{SIGPWR, 158},
                                         SignalCase{SIGSTKFLT, 144}, SignalCase{SIGIO, 157},
                                         SignalCase{SIGRTMIN, 128 + SIGRTMIN}),
                         [](const auto& i) { return signal_name(i.param.sig); });

// A crash, or Ctrl+\, still dies by its signal, but gives the terminal back
// as it was before the program started.
class EndToEndCrash : public testing::TestWithParam<int> {};

TEST_P(EndToEndCrash, RestoresTheTerminalAndDiesByTheSignal) {
    Tmux t("");
    ASSERT_TRUE(t.wait_for(title_row));
    t.signal(GetParam());
    EXPECT_EQ(t.wait_exit(), 128 + GetParam());
    EXPECT_TRUE(t.stty_unchanged());
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EndToEndCrash, testing::Values(SIGSEGV, SIGABRT, SIGQUIT, SIGTRAP, SIGSYS),
                         [](const auto& i) { return signal_name(i.param); });

TEST(EndToEnd, CtrlCFromTheKeyboard) {
    Tmux t("");
    ASSERT_TRUE(t.wait_for(title_row));
    t.keys("C-c");
    EXPECT_EQ(t.wait_exit(), 130);
    EXPECT_TRUE(t.stty_unchanged());
}

TEST(EndToEnd, SmallTerminalShowsWhatFits) {
    // The title row is 46 columns wide, so at 40 only its start can be waited for: MORLESK VELKOR
    // ends at column 38.
    Tmux t("", 40, 10);
    ASSERT_TRUE(t.wait_for("MORLESK VELKOR")) << t.text();
    t.keys("F2");
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace velkor::test

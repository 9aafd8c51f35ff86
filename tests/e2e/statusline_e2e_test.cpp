// The status line below the PC's screen, read off a real terminal at 80, 120
// and 200 columns on every screen: what is set, what the screen measures, the
// key that leaves it, and what goes first when the line is narrow; notes that
// fade on their own and a loss that stays until the next screen.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "e2e/picture.h"
#include "e2e/tmux.h"
#include "support/shell.h"
#include "support/smallfs.h"

namespace velkor::test {
namespace {

const char* const exit_item = "F10 - exit";

std::string last_line(const Tmux& t) {
    auto s = t.screen();
    return s.empty() ? "" : s.back();
}

// The line, its blanks at the right end cut, and the voltmeter's count of
// readings (which goes on) as "n #".
std::string status(const Tmux& t) {
    std::string line = last_line(t);
    line.erase(line.find_last_not_of(' ') + 1);
    return std::regex_replace(line, std::regex(" n [0-9]+  "), " n #  ");
}

// Waits until the status line (as status() gives it) is `want`.
bool wait_status(const Tmux& t, const std::string& want) {
    for (int i = 0; i < 200; ++i) {
        if (status(t) == want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The hint at the right end, alone after blanks.
std::string right_end(const std::string& hint, int cols, const std::string& left) {
    return left + std::string(size_t(cols) - left.size() - hint.size(), ' ') + hint;
}

struct Width {
    int cols;
    std::string menu, dvm, info, scope, scope_free;
};

void PrintTo(const Width& w, std::ostream* os) { *os << w.cols << " columns"; }

class StatusLine : public testing::TestWithParam<Width> {};

const std::string unit = " velkor | simulated unit";
const std::string dvm_reading = " | A/D 154 | n #  min 0.506 V  max 0.506 V  mean 0.506 V";
const std::string scope_cont = " | 2.4 V range | cont 0.00 V rise at 4/8";
const std::string scope_sing = " | 2.4 V range | sing 5.00 V rise at 4/8";
const std::string free_note = " | trigger level outside the 2.4 V range: running free";
const std::string readout = " | f -- Hz  Vpp 0.00 V  mean 0.51 V  rms 0.51 V  T --  min 0.51 V  max 0.51 V";

TEST_P(StatusLine, EachScreenAtThisWidth) {
    const Width& w = GetParam();
    Tmux t("--signal dc,offset=0.5", w.cols, 26);
    ASSERT_TRUE(t.wait_for(exit_item)) << t.text();
    EXPECT_TRUE(wait_status(t, w.menu)) << status(t);
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("A/D reading")) << t.text();
    EXPECT_TRUE(wait_status(t, w.dvm)) << status(t);
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for(exit_item)) << t.text();
    t.keys("F9");
    ASSERT_TRUE(t.wait_for("Portwell")) << t.text();
    EXPECT_TRUE(wait_status(t, w.info)) << status(t);
    t.keys("x");
    ASSERT_TRUE(t.wait_for(exit_item)) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("MODE cont")) << t.text();
    EXPECT_TRUE(wait_status(t, w.scope)) << status(t);
    t.keys("x");
    ASSERT_TRUE(t.wait_for(exit_item)) << t.text();
    // SINGLE with a level the range cannot give: it runs free, and says so.
    t.keys("F2");
    ASSERT_TRUE(t.wait_for("SCOPE mode : SINGLE")) << t.text();
    t.keys("F3");
    ASSERT_TRUE(t.wait_for("Enter trigger level in volts :")) << t.text();
    t.type("5");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for("TRIGGER level :  5.00")) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("MODE sing")) << t.text();
    EXPECT_TRUE(wait_status(t, w.scope_free)) << status(t);
    t.keys("x");
    ASSERT_TRUE(t.wait_for(exit_item)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "");
}

// At 80 columns the hint goes first, then the readout is cut short, then
// the settings make room for what the trigger cannot do.
INSTANTIATE_TEST_SUITE_P(
    E2e, StatusLine,
    testing::Values(
        Width{80, right_end("F1-F10", 80, unit), unit + dvm_reading, right_end("any key: menu", 80, unit),
              unit + scope_cont + " | f -- Hz...", unit + free_note},
        Width{120, right_end("F1-F10", 120, unit), right_end("Esc: menu", 120, unit + dvm_reading),
              right_end("any key: menu", 120, unit),
              unit + scope_cont + " | f -- Hz  Vpp 0.00 V  mean 0.51 V  rms 0.51 V  T...",
              unit + scope_sing + free_note},
        Width{200, right_end("F1-F10", 200, unit), right_end("Esc: menu", 200, unit + dvm_reading),
              right_end("any key: menu", 200, unit), right_end("any key: menu", 200, unit + scope_cont + readout),
              unit + scope_sing + free_note + readout}),
    [](const testing::TestParamInfo<Width>& i) { return std::to_string(i.param.cols) + "_columns"; });

// A save said on the menu, naming the files, fades after a few seconds; the
// files are there.
TEST(StatusLineNotes, ASaveIsNamedThenFades) {
    Tmux t("--signal triangle --save .", 120, 26);
    ASSERT_TRUE(t.wait_for(exit_item)) << t.text();
    ASSERT_TRUE(single_trace(t));
    t.keys("x");
    ASSERT_TRUE(t.wait_for(exit_item)) << t.text();
    const std::string said = unit + " | saved ./scope-0001 (.png .csv .sr)";
    EXPECT_TRUE(wait_status(t, right_end("F1-F10", 120, said))) << status(t);
    for (const char* ext : {".png", ".csv", ".sr"})
        EXPECT_TRUE(std::filesystem::exists(t.dir() + "/scope-0001" + ext)) << ext;
    EXPECT_TRUE(wait_status(t, right_end("F1-F10", 120, unit))) << "faded: " << status(t);
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "") << "a save is not said again";
}

// A loss stays on the menu past the time a note fades, goes with the next
// screen, and is said at the end.
TEST(StatusLineNotes, ALossStaysUntilTheNextScreen) {
    SmallFs fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.why_not();
    fs.fill(0);
    const std::string line = "could not save the frame: " + fs.path() + "/scope-0001.png: No space left on device";
    Tmux t("--signal triangle --save " + fs.path(), 200, 26);
    ASSERT_TRUE(t.wait_for(exit_item)) << t.text();
    ASSERT_TRUE(single_trace(t));
    t.keys("x");
    ASSERT_TRUE(t.wait_for(exit_item)) << t.text();
    const std::string lost = right_end("F1-F10", 200, unit + " | " + line);
    EXPECT_TRUE(wait_status(t, lost)) << status(t);
    std::this_thread::sleep_for(std::chrono::seconds(5));  // longer than a note stays
    EXPECT_EQ(status(t), lost);
    t.keys("F9");
    ASSERT_TRUE(t.wait_for("Portwell")) << t.text();
    EXPECT_TRUE(wait_status(t, right_end("any key: menu", 200, unit))) << status(t);
    t.keys("x");
    ASSERT_TRUE(t.wait_for(exit_item)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "velkor: " + line + "\n");
}

}  // namespace
}  // namespace velkor::test

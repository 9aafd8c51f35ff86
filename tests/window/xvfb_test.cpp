// End to end: the real binary in a window on an X server of its own, typed
// into with xdotool, its picture taken with xwd. The screen each run should
// show comes from the same program run in-process on the same keys.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "graphics/font8x8.h"
#include "keyboard/keywords.h"
#include "port/sim/simfactory.h"
#include "support/harness.h"
#include "support/names.h"
#include "support/workdir.h"
#include "workdir.h"
#include "xserver.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

class WindowEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { x = new XServer; }
    static void TearDownTestSuite() {
        delete x;
        x = nullptr;
    }
    void SetUp() override { ASSERT_FALSE(x->display().empty()) << "Xvfb did not start"; }
    static XServer* x;
    WorkDir dir;  // where the in-process runs read their configuration
};
XServer* WindowEndToEnd::x = nullptr;

// Where the picture differs from the text screen at factor 1, tall pixels;
// the cursor's row is left out (it blinks).
int text_mismatches(const Shot& s, const plat::TextScreen& t) {
    int wrong = 0;
    for (int y = 0; y < 200; ++y) {
        if (y / 8 == t.cursor_row()) continue;
        for (int x = 0; x < 640; ++x) {
            bool want = (plat::font8x8[uint8_t(t.at(y / 8, x / 8))][y % 8] >> (7 - x % 8)) & 1;
            wrong += s.lit(x, 2 * y) != want;
            wrong += s.lit(x, 2 * y + 1) != want;
        }
    }
    return wrong;
}

int graphics_mismatches(const Shot& s, const plat::Framebuffer& fb) {
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) wrong += (s.lit(x, 2 * y) != fb.get(x, y)) + (s.lit(x, 2 * y + 1) != fb.get(x, y));
    return wrong;
}

// Takes pictures until one matches (the program draws in its own time).
template <typename Mismatches>
bool shows(WindowRun& run, Mismatches mismatches, int& last, const std::string& png = "") {
    return eventually([&] {
        auto s = run.shot(png);
        if (!s || s->width != 640 || s->height != 400) return false;
        last = mismatches(*s);
        return last == 0;
    });
}

TEST_F(WindowEndToEnd, MenuTakesTypedLevelAndFunctionKeysThenF10EndsWithZero) {
    Harness h;
    h.keys.add(plat::key::F3);
    h.keys.add_text("0.5\r");
    h.keys.add(plat::key::F2);
    ASSERT_EQ(h.run(), -1);  // waiting in the menu
    ASSERT_NE(h.screen().find("SINGLE"), std::string::npos);
    ASSERT_NE(h.screen().find("0.50"), std::string::npos);

    WindowRun run(*x, {"--unit", "none"});
    ASSERT_FALSE(run.window().empty()) << run.stderr_text();
    ASSERT_TRUE(run.key("F3"));
    ASSERT_TRUE(run.type("0.5"));
    ASSERT_TRUE(run.key("Return"));
    ASSERT_TRUE(run.key("F2"));
    int wrong = -1;
    EXPECT_TRUE(shows(run, [&](const Shot& s) { return text_mismatches(s, h.pc.text); }, wrong))
        << wrong << " pixels differ from the menu";
    ASSERT_TRUE(run.key("F10"));
    EXPECT_EQ(run.process().wait_for(10s), std::optional<int>(0)) << run.stderr_text();
}

// SINGLE mode, F7: the window shows the frame the framebuffer holds, with
// the graticule's 144 dots where the screen's geometry puts them. The binary
// keeps real time, so it arms at another phase of the input than the run in
// process: a square wave of a whole number of sample periods, triggered on
// an edge, gives both the same trace.
TEST_F(WindowEndToEnd, ScopeFrameInSingleModeShowsTheFramebuffer) {
    const char* signal = "square";
    Harness h;
    std::string error;
    auto unit = plat::make_sim_unit(plat::SignalSpec{.kind = plat::Wave::Square}, plat::RangeSwitch::V2_4,
                                    plat::linked_formats(), error);
    ASSERT_TRUE(unit) << error;
    h.plug(unit.get());
    h.keys.add(plat::key::F2);
    h.keys.add(plat::key::F7);
    ASSERT_EQ(h.run(), -1);  // the trace stands; the screen waits for a key
    ASSERT_TRUE(h.pc.fb.active());

    WindowRun run(*x, {"--signal", signal});
    ASSERT_FALSE(run.window().empty()) << run.stderr_text();
    ASSERT_TRUE(run.key("F2"));
    ASSERT_TRUE(run.key("F7"));
    int wrong = -1;
    // The picture for the README, as this test saw it, beside the binary.
    const std::string picture = std::filesystem::path(VELKOR_BINARY).parent_path() / "scope-window.png";
    EXPECT_TRUE(shows(run, [&](const Shot& s) { return graphics_mismatches(s, h.pc.fb); }, wrong, picture))
        << wrong << " pixels differ from the framebuffer";
    auto shot = run.shot();
    ASSERT_TRUE(shot);
    int dots = 0;
    for (int x = 0; x < 640; x += 40)
        for (int y = 195; y >= 67; y -= 16) dots += shot->lit(x, 2 * y) && shot->lit(x, 2 * y + 1);
    EXPECT_EQ(dots, 144);
    ASSERT_TRUE(run.key("space"));  // closes the scope
    ASSERT_TRUE(run.key("F10"));
    EXPECT_EQ(run.process().wait_for(10s), std::optional<int>(0)) << run.stderr_text();
}

// The status line in the title: the settings on the scope, shortened to what
// a title bar of the window's width holds (the hint and the readout first),
// whole once the window is wide enough.
TEST_F(WindowEndToEnd, TitleSaysWhatIsSetShortenedToTheWindowsWidth) {
    WindowRun run(*x, {"--signal", "dc,offset=0.5"});
    ASSERT_FALSE(run.window().empty()) << run.stderr_text();
    std::string title;
    auto shows_title = [&](const std::string& want) {
        return eventually([&] { return (title = run.title()) == want; }, 10s);
    };
    EXPECT_TRUE(shows_title("velkor - simulated unit - F1-F10")) << title;
    ASSERT_TRUE(run.key("F7"));
    const std::string set = "velkor - simulated unit - 2.4 V range | cont 0.00 V rise at 4/8";
    EXPECT_TRUE(shows_title(set + " - f -- Hz...")) << title << " (640 pixels: 80 characters)";
    ASSERT_TRUE(run.xdotool_resize(1600, 800));
    EXPECT_TRUE(shows_title(set + " - f -- Hz  Vpp 0.00 V  mean 0.51 V  rms 0.51 V  T --  min 0.51 V  max 0.51 V"
                                  " - any key: menu"))
        << title;
    ASSERT_TRUE(run.key("space"));
    ASSERT_TRUE(run.key("F10"));
    EXPECT_EQ(run.process().wait_for(10s), std::optional<int>(0)) << run.stderr_text();
}

// A VCD's changes without its time stamps: two runs of the binary keep
// real time, so the same keys reach them at different times.
std::string without_times(const std::string& vcd) {
    std::string out;
    size_t at = 0;
    while (at < vcd.size()) {
        size_t end = vcd.find('\n', at);
        end = end == std::string::npos ? vcd.size() : end + 1;
        if (vcd[at] != '#') out.append(vcd, at, end - at);
        at = end;
    }
    return out;
}

// The wire trace of a run ended by closing the window is the trace of the
// same run ended by F10: everything was flushed.
TEST_F(WindowEndToEnd, ClosingTheWindowEndsTheRunAsF10Does) {
    std::string traces[2];
    for (int closing = 0; closing < 2; ++closing) {
        WindowRun run(*x, {"--wire-trace", "wire.vcd"});
        ASSERT_FALSE(run.window().empty()) << run.stderr_text();
        ASSERT_TRUE(run.key("F6"));
        ASSERT_TRUE(run.type("120"));
        ASSERT_TRUE(run.key("Return"));
        Harness h;  // the menu as it stands after F6
        h.keys.add(plat::key::F6);
        h.keys.add_text("120\r");
        ASSERT_EQ(h.run(), -1);
        int wrong = -1;
        ASSERT_TRUE(shows(run, [&](const Shot& s) { return text_mismatches(s, h.pc.text); }, wrong)) << wrong;
        ASSERT_TRUE(closing ? run.close() : run.key("F10"));
        ASSERT_EQ(run.process().wait_for(10s), std::optional<int>(0)) << run.stderr_text();
        traces[closing] = without_times(slurp(run.dir() + "/wire.vcd"));
    }
    EXPECT_NE(traces[0].find("$enddefinitions"), std::string::npos);
    EXPECT_GT(traces[0].size(), 1000u);  // the configuration word went out
    EXPECT_EQ(traces[1], traces[0]);
}

// No display named, or one named that nobody answers at: never a run on
// unseen in a driver that shows nothing.
class WindowWithoutDisplay : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WindowWithoutDisplay, SaysSoInOneLineAndExitsWithTwo) {
    std::string dir = fresh_dir("nodisplay");
    Child c({{VELKOR_BINARY, "--display", "window"},
             environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, GetParam()),
             dir, "", dir + "/stderr", -1});
    EXPECT_EQ(c.wait_for(10s), std::optional<int>(2));
    std::string err = slurp(dir + "/stderr");
    EXPECT_NE(err.find("display"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

INSTANTIATE_TEST_SUITE_P(Window, WindowWithoutDisplay,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"DISPLAY=:64999"}),
                         [](const auto& i) { return i.param.empty() ? std::string("display_unset") : case_name(i.param[0]); });

}  // namespace
}  // namespace velkor::test

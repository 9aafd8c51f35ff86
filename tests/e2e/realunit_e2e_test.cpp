// `--unit hw` end to end: the real libieee1284 on a ppdev device file served
// from user space, the simulated unit on its cable, each program in a mount
// namespace where that file is /dev/parport0 at 0x378. What the unit gives
// must be what the same unit gives through `--unit sim`.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/ppdevice.h"
#include "e2e/texts.h"
#include "e2e/tmux.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

const char* const missing = "Unit not responding - check cable and port - press any key";
const char* const lpt1 = "378\n";
// The port as libieee1284 names it, from the made-up /proc/sys/dev/parport.
const std::string port = "0x378 /dev/parport0";
constexpr int wide = 160, tall = 26;  // room for the status line's longest reasons

// The status line, without the key hint at its right end.
std::string status_line(const Tmux& t, std::string* hint = nullptr) {
    auto s = t.screen();
    if (s.empty()) return "";
    std::string line = s.back();
    line.erase(line.find_last_not_of(' ') + 1);
    size_t gap = line.rfind("  ");
    std::string h = gap == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', gap));
    if (h == "F1-F10" || h == "Esc: menu" || h == "any key: menu") {
        line.erase(gap);
        line.erase(line.find_last_not_of(' ') + 1);
    } else {
        h.clear();
    }
    if (hint) *hint = h;
    return line;
}

std::string row_with(const Tmux& t, const std::string& needle) {
    for (const auto& row : t.screen())
        if (row.find(needle) != std::string::npos) return row;
    return "";
}

// The calls of one open file of the device, in order, without their times
// and counts: "PPCLAIM exclusive", "PPWDATA d0", "close".
std::vector<std::string> calls_of(const std::string& log, const std::string& file) {
    std::vector<std::string> calls;
    std::stringstream s(log);
    for (std::string line; std::getline(s, line);) {
        std::stringstream words(line);
        std::string t, f;
        words >> t >> f;
        if (f != file) continue;
        std::string what;
        std::getline(words >> std::ws, what);
        what = what.substr(0, what.find("  (x"));
        calls.push_back(what);
    }
    return calls;
}

// The files that asked for the port alone: one for each velkor that claimed it.
std::vector<std::string> exclusive_files(const std::string& log) {
    std::vector<std::string> files;
    std::stringstream s(log);
    for (std::string line; std::getline(s, line);) {
        std::stringstream words(line);
        std::string t, f, what;
        words >> t >> f >> what;
        if (what == "PPEXCL") files.push_back(f);
    }
    return files;
}

// A trace on the picture: the graticule alone puts 16 marks on a row, a trace
// far more. Characters, not bytes: braille cells are three bytes each.
bool unit_has_trace(const Tmux& t) {
    auto s = t.screen();
    for (size_t r = 6; r + 1 < s.size(); ++r) {
        int inked = 0;
        for (unsigned char c : s[r]) inked += (c & 0xC0) != 0x80 && c != ' ';
        if (inked > 40) return true;
    }
    return false;
}

size_t count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

class RealLibrary : public testing::Test {
protected:
    void SetUp() override {
        static const std::string why = why_no_fake_port();
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

// --list-ports as libieee1284 finds the port: through its device file, or,
// where that does not exist, by the kernel's name alone.
struct ListCase {
    const char* label;
    bool no_node;
    std::string listed;
    std::vector<std::string> calls;  // the first file the device saw
};

class ListPorts : public RealLibrary, public testing::WithParamInterface<ListCase> {};

TEST_P(ListPorts, AsTheRealLibraryFindsThem) {
    const ListCase& c = GetParam();
    PpDevice dev("");
    ASSERT_TRUE(dev.ok()) << dev.error();
    int status = -1;
    EXPECT_EQ(dev.run(VELKOR_BINARY " --list-ports", status, c.no_node), c.listed);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(calls_of(dev.log(), "file1"), c.calls) << dev.log();
}

INSTANTIATE_TEST_SUITE_P(
    RealLibrary, ListPorts,
    testing::Values(
        // Looking for ports, libieee1284 opens each device file, claims and releases it.
        ListCase{"device_file", false, "0x378   /dev/parport0    parport0\n",
                 {"open rdonly", "PPCLAIM", "PPRELEASE", "close"}},
        ListCase{"no_device_file", true,
                 "0x378   -                parport0  (no ppdev device file opens: group lp? module ppdev?)\n", {}}),
    [](const testing::TestParamInfo<ListCase>& i) { return std::string(i.param.label); });

// A port whose modes give no pin-level access (no PC-style registers).
TEST_F(RealLibrary, APortWithoutPinAccessSaysSo) {
    PpDevice dev("--modes COMPAT,ECP");
    ASSERT_TRUE(dev.ok()) << dev.error();
    Tmux t("--unit hw", wide, tall, lpt1, "", dev.launcher());
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for(missing)) << t.text();
    const std::string why = "the port at " + port + " gives no pin-level access";
    EXPECT_EQ(status_line(t), " velkor | " + why);
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F10");
    ASSERT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "velkor: " + why + "\n");
    auto files = exclusive_files(dev.log());
    ASSERT_EQ(files.size(), 1u) << dev.log();
    auto calls = calls_of(dev.log(), files[0]);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.starts_with("PPW"); }), 0)
        << "nothing reaches the lines of a port it cannot drive";
    EXPECT_EQ(calls.back(), "close") << dev.log();
}

// F6 sends its word, F1 reads what the unit gives, F10 lets the port go.
TEST_F(RealLibrary, ConfigurationAndVoltmeterReachTheUnit) {
    const std::string signal = "--signal dc,offset=1.2";
    std::string reading[2];
    PpDevice dev(signal);
    ASSERT_TRUE(dev.ok()) << dev.error();
    for (int hw = 0; hw < 2; ++hw) {
        Tmux t(hw ? "--unit hw" : "--unit sim " + signal, wide, tall, lpt1, "", hw ? dev.launcher() : "");
        ASSERT_TRUE(t.wait_for(title)) << t.text();
        ASSERT_TRUE(t.set_period(60)) << t.text();
        if (hw) {
            EXPECT_TRUE(dev.wait_log("unit: configuration word 207")) << dev.log();
            std::string hint;
            EXPECT_EQ(status_line(t, &hint), " velkor | hw " + port);
            EXPECT_EQ(hint, "F1-F10");
        }
        t.keys("F1");
        ASSERT_TRUE(t.wait_for("A/D reading")) << t.text();
        reading[hw] = row_with(t, "A/D reading");
        t.keys("Escape");
        ASSERT_TRUE(t.wait_for(title)) << t.text();
        t.keys("F10");
        ASSERT_EQ(t.wait_exit(), 0);
        EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "");
    }
    EXPECT_EQ(reading[1], reading[0]);
    EXPECT_NE(reading[1].find("Range  2.40  A/D reading"), std::string::npos) << reading[1];

    const std::string log = dev.log();
    EXPECT_EQ(count(log, "unit: configuration word"), 1u) << "one word for one F6";
    EXPECT_EQ(count(log, "unit: protocol breach"), 0u) << log;
    auto files = exclusive_files(log);
    ASSERT_EQ(files.size(), 1u) << log;
    auto calls = calls_of(log, files[0]);
    ASSERT_GE(calls.size(), 2u) << log;
    EXPECT_EQ(calls[calls.size() - 2], "PPRELEASE") << log;
    EXPECT_EQ(calls.back(), "close") << log;
}

// SINGLE on a square wave: every sample of the saved frame is the one the
// simulated unit gives in-process. The frame is the same whatever the phase
// at arming, as the wave's half period is a whole number of samples.
TEST_F(RealLibrary, SingleFrameIsTheSimulatedUnitsFrame) {
    const std::string signal = "--signal square,freq=50,amp=1";
    PpDevice dev(signal);
    ASSERT_TRUE(dev.ok()) << dev.error();
    std::string csv[2], png[2];
    for (int hw = 0; hw < 2; ++hw) {
        Tmux t((hw ? "--unit hw" : "--unit sim " + signal) + " --save .", wide, tall, lpt1,
               "", hw ? dev.launcher() : "");
        ASSERT_TRUE(t.wait_for(title)) << t.text();
        t.keys("F2");
        ASSERT_TRUE(t.wait_for("SCOPE mode : SINGLE")) << t.text();
        t.keys("F7");
        ASSERT_TRUE(t.wait_for("MODE sing")) << t.text();
        // The frame is saved as the screen is left, once its trace stands.
        for (int i = 0; i < 500 && !unit_has_trace(t); ++i) t.wait_for("MODE sing");
        ASSERT_TRUE(unit_has_trace(t)) << t.text();
        t.keys("x");
        ASSERT_TRUE(t.wait_for(title)) << t.text();
        const std::string saved = t.dir() + "/scope-0001.csv";
        ASSERT_TRUE(std::filesystem::exists(saved));
        t.keys("F10");
        ASSERT_EQ(t.wait_exit(), 0);
        EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "");
        csv[hw] = slurp(saved);
        png[hw] = slurp(t.dir() + "/scope-0001.png");
    }
    EXPECT_EQ(count(csv[1], "\n"), 641u) << "a header and 640 samples";
    EXPECT_EQ(csv[1], csv[0]);
    EXPECT_FALSE(png[1].empty());
    EXPECT_TRUE(png[1] == png[0]) << "the pictures differ";
    EXPECT_EQ(count(dev.log(), "unit: protocol breach"), 0u) << dev.log();
}

// F8 to LPT2, where there is no port: one line says why, the screens say the
// unit does not respond, and nothing at 0x378 is opened for it.
TEST_F(RealLibrary, Lpt2WithoutAPortSaysWhy) {
    PpDevice dev("");
    ASSERT_TRUE(dev.ok()) << dev.error();
    Tmux t("--unit hw", wide, tall, lpt1, "", dev.launcher());
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F8");
    ASSERT_TRUE(t.wait_for("Select port LPT1 or LPT2 (1/2) :")) << t.text();
    t.type("2");
    ASSERT_TRUE(t.wait_for("complete - press any key")) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for(missing)) << t.text();
    const std::string why = "no parallel port at 0x278 (ports found: " + port + ")";
    EXPECT_EQ(status_line(t), " velkor | " + why);
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F10");
    ASSERT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "velkor: " + why + "\n");
    EXPECT_EQ(slurp(t.dir() + "/VELKOR.CFG"), "278\n");
    EXPECT_EQ(exclusive_files(dev.log()), std::vector<std::string>{}) << dev.log();
}

// F8 to LPT2, where there is no port, and back: the status line names each
// port as F8 chooses it, before any exchange, and as the port in use works at
// the end, nothing about the missing one is said then.
TEST_F(RealLibrary, F8NamesThePortAtOnceAndAMissingOneIsForgottenWhenTheNextWorks) {
    PpDevice dev("--signal dc,offset=1.2");
    ASSERT_TRUE(dev.ok()) << dev.error();
    Tmux t("--unit hw", wide, tall, lpt1, "", dev.launcher());
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    EXPECT_EQ(status_line(t), " velkor | hw: port claimed at the first exchange");
    const std::string why = "no parallel port at 0x278 (ports found: " + port + ")";
    for (const char* choice : {"2", "1"}) {
        t.keys("F8");
        ASSERT_TRUE(t.wait_for("Select port LPT1 or LPT2 (1/2) :")) << t.text();
        t.type(choice);
        ASSERT_TRUE(t.wait_for("complete - press any key")) << t.text();
        EXPECT_EQ(status_line(t), " velkor | " + (choice[0] == '2' ? why : "hw " + port)) << "before any exchange";
        t.keys("x");
        ASSERT_TRUE(t.wait_for(title)) << t.text();
    }
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("A/D reading")) << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F10");
    ASSERT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "") << "the port in use works at the end";
    EXPECT_EQ(slurp(t.dir() + "/VELKOR.CFG"), "378\n");
}

// While one velkor holds the port, a second is refused with the reason, as
// ppdev refuses a second user of a port held exclusively.
TEST_F(RealLibrary, ASecondProgramFindsThePortTaken) {
    PpDevice dev("--signal dc,offset=-0.5");
    ASSERT_TRUE(dev.ok()) << dev.error();
    Tmux first("--unit hw", wide, tall, lpt1, "", dev.launcher());
    ASSERT_TRUE(first.wait_for(title)) << first.text();
    first.keys("F1");
    ASSERT_TRUE(first.wait_for("A/D reading")) << first.text();

    Tmux second("--unit hw", wide, tall, lpt1, "", dev.launcher());
    ASSERT_TRUE(second.wait_for(title)) << second.text();
    second.keys("F1");
    ASSERT_TRUE(second.wait_for(missing)) << second.text();
    const std::string why = "the port at " + port + " is taken by another program or driver";
    EXPECT_EQ(status_line(second), " velkor | " + why);
    second.keys("x");
    ASSERT_TRUE(second.wait_for(title)) << second.text();
    second.keys("F10");
    ASSERT_EQ(second.wait_exit(), 0);
    EXPECT_EQ(slurp(second.dir() + "/stderr.txt"), "velkor: " + why + "\n");

    // The first went on reading throughout (its live statistics say so).
    EXPECT_EQ(status_line(first).rfind(" velkor | hw " + port + " | A/D ", 0), 0u) << status_line(first);
    EXPECT_NE(status_line(first).find(" | n "), std::string::npos) << status_line(first);
    first.keys("Escape");
    ASSERT_TRUE(first.wait_for(title)) << first.text();
    first.keys("F10");
    ASSERT_EQ(first.wait_exit(), 0);

    auto files = exclusive_files(dev.log());
    ASSERT_EQ(files.size(), 2u) << dev.log();
    auto refused = calls_of(dev.log(), files[1]);
    EXPECT_NE(std::find(refused.begin(), refused.end(), "PPCLAIM ENXIO (held exclusively by another)"), refused.end())
        << dev.log();
    EXPECT_EQ(std::count_if(refused.begin(), refused.end(), [](const std::string& c) { return c.starts_with("PPW"); }),
              0)
        << "nothing reaches the lines from a program that has not the port";
}

}  // namespace
}  // namespace velkor::test

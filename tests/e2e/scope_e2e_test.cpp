#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "texts.h"
#include "tmux.h"

namespace velkor::test {
namespace {

const char* const norm_header = "MODE norm  X:  4.000 ms/div  Y:  0.60 V/div";

// Characters on a row, not bytes: braille cells are three bytes each.
int plot_inked(const std::string& row) {
    int n = 0;
    for (unsigned char c : row) n += (c & 0xC0) != 0x80 && c != ' ';
    return n;
}

// The picture below the header, once a trace stands in it: the graticule alone
// puts 16 marks on a row, a trace far more.
std::vector<std::string> plot_rows(const Tmux& t) {
    auto s = t.screen();
    return std::vector<std::string>(s.begin() + 6, s.end() - 1);
}

bool plot_has_trace(const Tmux& t) {
    for (const auto& row : plot_rows(t))
        if (plot_inked(row) > 40) return true;
    return false;
}

TEST(EndToEnd, NormOnASquareWaveStandsStill) {
    Tmux t("--signal square,freq=50,amp=1");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F2 F2");
    ASSERT_TRUE(t.wait_for("SCOPE mode : NORM")) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for(norm_header)) << t.text();
    auto s = t.screen();
    EXPECT_NE(s[1].find("MORLESK VELKOR"), std::string::npos) << t.text();
    EXPECT_NE(s[2].find(norm_header), std::string::npos) << t.text();

    for (int i = 0; i < 250 && !plot_has_trace(t); ++i) t.wait_for(norm_header);
    ASSERT_TRUE(plot_has_trace(t)) << t.text();
    // Trigger after trigger the edge comes back to the same place.
    auto first = plot_rows(t);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(plot_rows(t), first) << "look " << i << "\n" << t.text();

    t.keys("x");
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(t.stty_unchanged());
}

TEST(EndToEnd, VoltmeterLineUntilEsc) {
    Tmux t("--signal dc,offset=1.2");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("Digital Voltmeter Mode\n\nRange  2.40  A/D reading bf  Voltage   1.20")) << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

// Nothing plugged in: the oscilloscope says so, as the voltmeter does, and
// sends nobody to lower the acquisition rate.
TEST(EndToEnd, ScopeWithNoUnitSaysTheUnitIsNotResponding) {
    Tmux t("--unit none");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("Unit not responding - check cable and port - press any key")) << t.text();
    EXPECT_EQ(t.text().find("Underrun"), std::string::npos) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(EndToEnd, FullSizeTerminalShowsThePictureOneToOne) {
    Tmux t("--signal sine,freq=100,amp=2", 320, 51);
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("MODE cont  X:  4.000 ms/div  Y:  0.60 V/div")) << t.text();
    for (int i = 0; i < 250 && !plot_has_trace(t); ++i) t.wait_for("MODE cont");
    ASSERT_TRUE(plot_has_trace(t));
    auto s = t.screen();
    ASSERT_GE(s.size(), 50u);
    // Pixel row 67, the top graticule row, is in cell row 16: a mark every 20 cells.
    EXPECT_GE(plot_inked(s[16]), 16) << s[16];
    EXPECT_NE(s[50].find("simulated unit"), std::string::npos) << "status line below the picture";
    t.keys("x F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(EndToEnd, SaveLeavesTheFrameAndItsSamples) {
    Tmux t("--signal triangle --save .");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F2");
    ASSERT_TRUE(t.wait_for("SCOPE mode : SINGLE")) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("MODE sing")) << t.text();
    for (int i = 0; i < 250 && !plot_has_trace(t); ++i) t.wait_for("MODE sing");
    t.keys("x");
    ASSERT_TRUE(t.wait_for(title)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);

    EXPECT_TRUE(std::filesystem::exists(t.dir() + "/scope-0001.png"));
    std::ifstream csv(t.dir() + "/scope-0001.csv");
    std::string line;
    int lines = 0;
    std::getline(csv, line);
    EXPECT_EQ(line, "column,time_us,code,volts");
    while (std::getline(csv, line)) ++lines;
    EXPECT_EQ(lines, 640);
}

}  // namespace
}  // namespace velkor::test

// velkor under locales that write numbers their own way: every number shown,
// typed and written stays in the C conventions; the locale only chooses the
// terminal's character set.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "e2e/picture.h"
#include "e2e/texts.h"
#include "e2e/tmux.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

// Whether the system has the locale; locale -a spells it de_DE.utf8.
bool have_locale(const std::string& name) {
    std::string want = name.substr(0, name.find('.')) + ".utf8";
    std::stringstream all(run_shell("locale -a").out);
    for (std::string l; std::getline(all, l);)
        if (l == want) return true;
    return false;
}

// Every row of a CSV file has as many fields as its header, and none of
// the numbers has a comma inside it.
void expect_rows_as_header(const std::string& path, size_t at_least) {
    std::stringstream in(slurp(path));
    std::string header;
    ASSERT_TRUE(std::getline(in, header)) << path;
    long fields = std::count(header.begin(), header.end(), ',');
    size_t rows = 0;
    for (std::string line; std::getline(in, line); ++rows)
        ASSERT_EQ(std::count(line.begin(), line.end(), ','), fields) << path << ": " << line;
    EXPECT_GE(rows, at_least) << path;
}

class LocaleEndToEnd : public testing::TestWithParam<const char*> {};

// The menu's numbers, the numbers typed at F3 and F6, the voltmeter's line
// and statistics, the scope's header, and the voltmeter log, the frame's
// CSV and measurements.csv: all with a decimal point.
TEST_P(LocaleEndToEnd, NumbersShownTypedAndWrittenUseTheDecimalPoint) {
    const std::string locale = GetParam();
    if (!have_locale(locale)) GTEST_SKIP() << locale << " is not generated (scripts/deps.sh test)";
    Tmux t("--signal sine,freq=50,amp=1 --dvm-log dvm.csv --save .", 100, 30, "278\n",
           "export LC_ALL=" + locale + " LANG=" + locale);
    ASSERT_TRUE(t.wait_for(menu)) << t.text();

    t.keys("F3");
    ASSERT_TRUE(t.wait_for("Enter trigger level in volts :")) << t.text();
    t.type("0.5");
    t.keys("Enter");
    EXPECT_TRUE(t.wait_for("F3  - TRIGGER level :  0.50")) << t.text();
    ASSERT_TRUE(t.set_period(100)) << t.text();
    EXPECT_TRUE(t.wait_for("Frequency 10.00 KHz")) << t.text();

    t.keys("F1");
    EXPECT_TRUE(t.wait_for("Range  2.40  A/D reading")) << t.text();
    ASSERT_TRUE(t.wait_for("n 5  min")) << t.text();
    EXPECT_NE(t.screen().back().find(" V  max "), std::string::npos) << t.text();
    EXPECT_EQ(t.screen().back().find(','), std::string::npos) << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for(menu)) << t.text();

    t.keys("F2");
    ASSERT_TRUE(t.wait_for("SCOPE mode : SINGLE")) << t.text();
    t.keys("F7");
    EXPECT_TRUE(t.wait_for("X:  4.000 ms/div  Y:  0.60 V/div")) << t.text();
    ASSERT_TRUE(wait_trace(t)) << t.text();
    EXPECT_TRUE(t.wait_for("f 50.00 Hz  Vpp ")) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0) << slurp(t.dir() + "/stderr.txt");

    expect_rows_as_header(t.dir() + "/dvm.csv", 5);
    expect_rows_as_header(t.dir() + "/scope-0001.csv", 640);
    expect_rows_as_header(t.dir() + "/measurements.csv", 1);
}

INSTANTIATE_TEST_SUITE_P(Locales, LocaleEndToEnd, testing::Values("de_DE.UTF-8", "fr_FR.UTF-8"),
                         [](const auto& i) {
                             std::string n = i.param;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
}  // namespace velkor::test

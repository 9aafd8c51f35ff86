// A line with text from a file, a path or the unit in it, as the status
// line and standard error show it: nothing in it acts on the terminal, and
// it stays one line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "services/run/printable.h"
#include "services/run/report.h"

namespace velkor::test {
namespace {

struct Shown {
    const char* name;
    std::string text;
    std::string shown;
};
void PrintTo(const Shown& c, std::ostream* os) { *os << c.name; }

class Printable : public testing::TestWithParam<Shown> {};

TEST_P(Printable, ControlsAreWrittenOut) {
    const Shown& c = GetParam();
    EXPECT_EQ(plat::printable(c.text), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Report, Printable,
    testing::Values(
        Shown{"PlainTextAsItIs", "rec/scope-0001.png: No space left on device", "rec/scope-0001.png: No space left on device"},
        Shown{"Utf8AsItIs", "Messwerte/M\xC3\xBCnchen \xE2\x82\xAC.csv", "Messwerte/M\xC3\xBCnchen \xE2\x82\xAC.csv"},
        Shown{"TitleAndClearScreen", "samplerate=\x1b]0;owned\x07\x1b[2J", "samplerate=\\x1b]0;owned\\x07\\x1b[2J"},
        Shown{"LineEndsInAPath", "logs/a\nb\r\tc.csv", "logs/a\\nb\\r\\tc.csv"},
        Shown{"DeleteAndNul", std::string("a\x7f" "b\0c", 5), "a\\x7fb\\x00c"},
        Shown{"C1ControlInUtf8", "x\xC2\x9B" "2Jy", "x\\xc2\\x9b2Jy"},
        Shown{"RawC1AndBadUtf8", "\x9b\xff\xC3(", "\\x9b\\xff\\xc3("},
        Shown{"CutUtf8AtTheEnd", "ab\xE2\x82", "ab\\xe2\\x82"}),
    [](const auto& i) { return std::string(i.param.name); });

// Through the run's report: the status line, the closing screen and the
// lines kept for standard error all get the shown form.
TEST(Report, ALossWithControlsIsShownNotObeyed) {
    plat::RunReport report;
    report.lost_on_closing("dvm log: logs/a\nb.csv: \x1b[2JNo space left on device");
    report.tell_at_end("window: \x1b]0;t\x07");
    const std::string shown = "dvm log: logs/a\\nb.csv: \\x1b[2JNo space left on device";
    EXPECT_EQ(report.alert(), shown);
    EXPECT_EQ(report.take_closing(), std::vector<std::string>{shown});
    EXPECT_EQ(report.end_lines(), (std::vector<std::string>{shown, "window: \\x1b]0;t\\x07"}));
}

}  // namespace
}  // namespace velkor::test

/*
 * Drives the whole program from start-up with queued keys and checks the menu rows, the settings
 * behind them and the words that reach a simulated unit. run() gives -1 when the program is left
 * waiting for a key and 0 when it exits by F10. Fixtures hold a working directory that exists
 * before the harness starts the program. Tests without a plugged unit look only at the screen and
 * the settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/keywords.h"
#include "settings.h"
#include "support/harness.h"
#include "support/names.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

namespace key = plat::key;

// Builds rows 0 to 15 of the menu, with only the five settings variable. The texts, spelling
// included, must match the screen letter for letter.
std::vector<std::string> menu_lines(const std::string& mode, const std::string& level,
                                    const std::string& slope, int pos, const std::string& per) {
    return {
        "",
        "                        MORLESK VELKOR Rev 1.0",
        "",
        "                        Digital storage scope and voltmeter",
        "                        (C) MORLESK Instruments",
        "",
        "                        F1  - DVM mode",
        "                        F2  - SCOPE mode : " + mode,
        "                        F3  - TRIGGER level : " + level,
        "                        F4  - TRIGGER slope : " + slope,
        "                        F5  - TRIGGER position : " + std::to_string(pos) + "/8",
        "                        F6  - ACQUISITION period : " + per,
        "                        F7  - ACQUIRE",
        "                        F8  - CONFIGURE",
        "                        F9  - INFO",
        "                        F10 - exit",
    };
}

// Each run in a directory of its own that holds a VELKOR.CFG, so start-up
// goes straight to the menu.
class MenuTest : public testing::Test {
protected:
    WorkDir dir;
};

void expect_menu(const Harness& h, const std::vector<std::string>& want) {
    for (int r = 0; r < int(want.size()); ++r) EXPECT_EQ(h.line(r), want[r]) << "row " << r;
    // The row under the menu is where the prompts appear; it must be blank when none is open.
    EXPECT_EQ(h.line(16), "");
}

TEST_F(MenuTest, InitialSettings) {
    Harness h;
    EXPECT_EQ(h.run(), -1);  // waiting for a key
    expect_menu(h, menu_lines("CONTINOUS", " 0.00", "+", 4, "100 uS  Frequency 10.00 KHz"));
    EXPECT_EQ(h.pc.text.cursor_row(), 16);
    EXPECT_EQ(h.pc.text.cursor_col(), 0);
}

TEST_F(MenuTest, SteppingKeys) {
    Harness h;
    // One press each of F2 and F4 and four of F5, which bring the position from 4 to 0.
    for (auto k : {key::F2, key::F4, key::F5, key::F5, key::F5, key::F5}) h.keys.add(k);
    h.run();
    expect_menu(h, menu_lines("SINGLE", " 0.00", "-", 0, "100 uS  Frequency 10.00 KHz"));
    EXPECT_EQ(smode, 1);
    EXPECT_EQ(trigpos, 0);
    EXPECT_EQ(trigslope, 0);
}

TEST_F(MenuTest, ModeWrapsAfterNorm) {
    Harness h;
    // One press gives SINGLE, and the third comes back to the first mode.
    for (int i = 0; i < 3; ++i) h.keys.add(key::F2);
    h.run();
    EXPECT_EQ(h.line(7), "                        F2  - SCOPE mode : CONTINOUS");
}

TEST_F(MenuTest, IgnoredKeysChangeNothing) {
    Harness h;
    // Shift-F1 is here because it must not be taken for F1.
    for (auto k : {key::fkey(1, key::Mod::Shift), key::Enter, key::Esc, *key::ascii('a'), key::F11})
        h.keys.add(k);
    h.run();
    expect_menu(h, menu_lines("CONTINOUS", " 0.00", "+", 4, "100 uS  Frequency 10.00 KHz"));
}

// A number typed at the F3 or F6 prompt, and the menu line it leaves.
struct EntryCase {
    uint16_t key;
    const char* typed;
    int row;
    const char* shown;
};

class NumberEntry : public testing::TestWithParam<EntryCase> {
protected:
    WorkDir dir;
};

TEST_P(NumberEntry, ShowsInTheMenu) {
    Harness h;
    h.keys.add(GetParam().key);
    h.keys.add_text(GetParam().typed);
    h.keys.add(key::Enter);
    h.run();
    // The 24 blanks are the menu's left margin, which the expected texts leave out.
    EXPECT_EQ(h.line(GetParam().row), std::string(24, ' ') + GetParam().shown);
}

constexpr const char* level = "F3  - TRIGGER level : ";
constexpr const char* per = "F6  - ACQUISITION period : ";

// keep holds the texts for as long as the test cases point at them. Growing the vector moves the
// strings, and the pointers survive because each text, 27 characters or more with its label, lies
// on the heap in the usual libraries and not inside the string object.
EntryCase f3(const char* typed, const char* shown) {
    static std::vector<std::string> keep;
    keep.push_back(std::string(level) + shown);
    return {key::F3, typed, 8, keep.back().c_str()};
}

EntryCase f6(const char* typed, const char* shown) {
    static std::vector<std::string> keep;
    keep.push_back(std::string(per) + shown);
    return {key::F6, typed, 11, keep.back().c_str()};
}

// For F3, leading blanks and trailing letters are dropped, text without a number gives 0, and
// 1e999 overflows to infinity. For F6, 60 and 267 are the limits, and 59 and 268 just outside
// leave 100. 65596 is 65536 + 60: cut to 16 bits it would pass as 60, so it checks that the range
// is tested on the full number. The frequency is 1000 / period, as in 1000 / 60 = 16.67.
INSTANTIATE_TEST_SUITE_P(
    Menu, NumberEntry,
    testing::Values(f3("-3.5", "-3.50"), f3("100", "100.00"), f3("nan", " 0.00"), f3("junk", " 0.00"),
                    f3("1e999", "  inf"), f3("  2.5volts", " 2.50"),
                    f6("60", " 60 uS  Frequency 16.67 KHz"), f6("267", "267 uS  Frequency  3.75 KHz"),
                    f6("59", "100 uS  Frequency 10.00 KHz"), f6("268", "100 uS  Frequency 10.00 KHz"),
                    f6("0", "100 uS  Frequency 10.00 KHz"), f6("-5", "100 uS  Frequency 10.00 KHz"),
                    f6("99999", "100 uS  Frequency 10.00 KHz"), f6("65596", "100 uS  Frequency 10.00 KHz"),
                    f6("text", "100 uS  Frequency 10.00 KHz")),
    [](const auto& i) { return (i.param.key == key::F3 ? "f3_" : "f6_") + case_name(i.param.typed); });

// F6 always ends by sending the word for the period then in force.
struct WordCase {
    const char* typed;
    int word;
};

class PeriodWord : public testing::TestWithParam<WordCase> {
protected:
    WorkDir dir;
};

TEST_P(PeriodWord, EveryEntrySendsOneWord) {
    Harness h;
    plat::SimUnit unit;
    h.plug(&unit);
    h.keys.add(key::F6);
    h.keys.add_text(GetParam().typed);
    h.keys.add(key::Enter);
    h.run();
    // Refused entries count too: they send the old period again rather than nothing.
    EXPECT_EQ(unit.words_received(), 1u);
    EXPECT_EQ(unit.config_word(), GetParam().word);
}

// The word is 267 - period, so 267 gives 0, 60 gives 207, and the refused entries give 167 for the
// initial 100.
INSTANTIATE_TEST_SUITE_P(Menu, PeriodWord,
                         testing::Values(WordCase{"60", 207}, WordCase{"267", 0}, WordCase{"59", 167},
                                         WordCase{"268", 167}, WordCase{"0", 167}, WordCase{"-5", 167},
                                         WordCase{"text", 167}),
                         [](const auto& i) { return "period_" + case_name(i.param.typed); });

TEST_F(MenuTest, TextAtThePeriodPromptResendsThePeriodInForce) {
    Harness h;
    plat::SimUnit unit;
    h.plug(&unit);
    // A first entry of 200 moves the period off its initial value, so the second word shows
    // whether text keeps the period in force (267 - 200 = 67) or falls back to 100 (167).
    for (const char* typed : {"200", "text"}) {
        h.keys.add(key::F6);
        h.keys.add_text(typed);
        h.keys.add(key::Enter);
    }
    h.run();
    EXPECT_EQ(unit.words_received(), 2u);
    EXPECT_EQ(unit.config_word(), 67);
    EXPECT_EQ(period, 200);
}

TEST_F(MenuTest, NothingReachesTheUnitBeforeThePeriodIsEntered) {
    Harness h;
    plat::SimUnit unit;
    h.plug(&unit);
    // The 'x' closes the information screen that F9 opens, so that F3 reaches the menu.
    for (auto k : {key::F2, key::F4, key::F5, key::F9, *key::ascii('x'), key::F3}) h.keys.add(k);
    h.keys.add_text("1.5");
    h.keys.add(key::Enter);
    h.run();
    EXPECT_EQ(unit.words_received(), 0u);
    // -1 means no word was ever taken; 0 would be the word for 267.
    EXPECT_EQ(unit.config_word(), -1);
}

TEST_F(MenuTest, PromptsAtRowSixteen) {
    Harness h;
    h.keys.add(key::F6);
    // No Enter follows, so the run stops inside the prompt with the typed digit still on its row.
    h.keys.add_text("7");
    h.run();
    EXPECT_EQ(h.line(16), "enter acqusition period in uS (60 - 267) :7");
    // A second harness, because the first one is still at the F6 prompt.
    Harness g;
    g.keys.add(key::F3);
    g.run();
    EXPECT_EQ(g.line(16), "Enter trigger level in volts :");
}

TEST_F(MenuTest, InfoScreen) {
    Harness h;
    h.keys.add(key::F9);
    h.run();
    EXPECT_EQ(h.line(3), "                        VELKOR");
    EXPECT_EQ(h.line(5), "                        MORLESK");
    // Compares only the margin: 24 blanks, then whatever character the row itself has there, so
    // the wording of these rows is left open.
    for (int r : {6, 7, 8}) EXPECT_EQ(h.line(r).substr(0, 25), std::string(24, ' ') + h.line(r)[24]);
    EXPECT_EQ(h.line(9), "");
}

TEST_F(MenuTest, InfoKeyReturnsToMenu) {
    Harness h;
    h.keys.add(key::F9);
    h.keys.add(*key::ascii('x'));
    h.run();
    // Any row that differs between the two screens would do; this one is blank or different only
    // while the information is shown.
    EXPECT_EQ(h.line(1), "                        MORLESK VELKOR Rev 1.0");
}

TEST_F(MenuTest, F10ExitsWithZeroAndLeavesTheScreen) {
    Harness h;
    h.keys.add(key::F10);
    // Zero tells a real exit from a run that merely ran out of keys.
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(h.line(1), "                        MORLESK VELKOR Rev 1.0");
}

}  // namespace
}  // namespace velkor::test

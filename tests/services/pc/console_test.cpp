/*
 * Drives the console calls with scripted keys on a virtual clock and checks the stored values, the
 * text screen and the time that passed. Keys are queued before Harness::call runs the body,
 * because the input calls inside it read from that queue. Integers are int16_t, so the limits of
 * 16 bits are part of what is tested. A body that would loop for ever is ended at the time limit,
 * and call then returns -2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "keyboard/keywords.h"
#include "platform.h"
#include "support/harness.h"
#include "support/names.h"

namespace velkor::test {
namespace {

namespace key = plat::key;

TEST(Scanf, EchoesWithBackspaceEditing) {
    Harness h;
    h.keys.add_text("12x");
    h.keys.add(key::Backspace);
    h.keys.add_text("5");
    h.keys.add(key::Enter);
    int16_t v = 0;
    h.call([&] {
        velkor::printf("n :");
        velkor::scanf("%d", &v);
    });
    EXPECT_EQ(v, 125);
    EXPECT_EQ(h.line(0), "n :125");
    // Enter is echoed as well, so the cursor has moved on to the next row.
    EXPECT_EQ(h.pc.text.cursor_row(), 1);
}

// The line end counts as white space before the number, so an empty line does not end the input
// and scanf goes on to the next one.
TEST(Scanf, BlankLinesAreSkippedAsWhiteSpace) {
    Harness h;
    h.keys.add(key::Enter);
    h.keys.add_text("  7");
    h.keys.add(key::Enter);
    int16_t v = 0;
    h.call([&] { velkor::scanf("%d", &v); });
    EXPECT_EQ(v, 7);
}

// want has no meaning when converts is false; the variable must then keep its old value.
struct FloatCase {
    std::string typed;
    bool converts;
    float want;
};

class ScanFloat : public testing::TestWithParam<FloatCase> {};

TEST_P(ScanFloat, Converts) {
    Harness h;
    h.keys.add_text(GetParam().typed.c_str());
    h.keys.add(key::Enter);
    // A start value that no case expects, so an untouched variable can be told from a converted
    // one.
    float v = 42.0f;
    h.call([&] { velkor::scanf("%f", &v); });
    if (!GetParam().converts) {
        EXPECT_EQ(v, 42.0f);
    } else if (std::isinf(GetParam().want)) {
        // 1e999 is beyond the range of float and becomes positive infinity instead of failing.
        EXPECT_TRUE(std::isinf(v) && v > 0);
    } else {
        EXPECT_FLOAT_EQ(v, GetParam().want);
    }
}

// Conversion takes the longest usable start: "2e" gives 2 without an exponent and "0x10" gives 0,
// stopping at the x. The words nan and inf are not numbers here.
INSTANTIATE_TEST_SUITE_P(Console, ScanFloat,
                         testing::Values(FloatCase{"-3.5", true, -3.5f}, FloatCase{"1e3", true, 1000.0f},
                                         FloatCase{".5", true, 0.5f}, FloatCase{"2e", true, 2.0f},
                                         FloatCase{"1e999", true, INFINITY}, FloatCase{"nan", false, 0},
                                         FloatCase{"inf", false, 0}, FloatCase{"-", false, 0},
                                         FloatCase{"0x10", true, 0.0f}, FloatCase{"abc", false, 0}),
                         [](const auto& i) { return "text_" + case_name(i.param.typed); });

TEST(Scanf, LongJunkAndNonAsciiStayOnOneLineAndConvertNothing) {
    Harness h;
    std::string junk(500, 'q');
    h.keys.add_text(junk.c_str());
    h.keys.add(0x00e9);  // a key word carrying a byte beyond ASCII
    h.keys.add(0x0080);
    h.keys.add(key::Enter);
    int16_t v = 9;
    h.call([&] {
        velkor::printf("p :");
        velkor::scanf("%d", &v);
        velkor::printf("after");
    });
    EXPECT_EQ(v, 9);
    // The line holds at most 127 characters: the prompt row, the wrapped part, then our text.
    EXPECT_EQ(h.line(0), "p :" + std::string(77, 'q'));
    // The prompt takes 3 of the 80 columns, which leaves 77 for the first row and 127 - 77 = 50
    // characters for the second.
    EXPECT_EQ(h.line(1), std::string(127 - 77, 'q'));
    EXPECT_EQ(h.line(2), "after");
}

struct IntCase {
    const char* typed;
    int16_t want;
};

class ScanInt : public testing::TestWithParam<IntCase> {};

// Values out of range stop at the nearest limit and do not wrap: 32768 gives 32767, not -32768.
// Reading ends at the first character that cannot belong to an integer, so "12.9" gives 12.
TEST_P(ScanInt, SaturatesBeyondSixteenBits) {
    Harness h;
    h.keys.add_text(GetParam().typed);
    h.keys.add(key::Enter);
    int16_t v = 1;
    h.call([&] { velkor::scanf("%d", &v); });
    EXPECT_EQ(v, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Console, ScanInt,
                         testing::Values(IntCase{"32767", 32767}, IntCase{"32768", 32767},
                                         IntCase{"99999999999999999999", 32767}, IntCase{"-32768", -32768},
                                         IntCase{"-40000", -32768}, IntCase{"+12abc", 12},
                                         IntCase{"12.9", 12}),
                         [](const auto& i) { return "text_" + case_name(i.param.typed); });

// A presenter that keeps what the screen held each time it was shown.
class Snapshots : public plat::HeadlessPresenter {
public:
    void present(const plat::Pc& pc, const plat::Run& run) override {
        HeadlessPresenter::present(pc, run);
        // Each call overwrites the last, so after a run this is row 0 as it was last presented.
        shown = pc.text.row(0);
    }
    std::string shown;
};

TEST(Console, TextWithoutLineEndShowsBeforeTheWait) {
    Harness h;
    Snapshots s;
    h.session.presenter = &s;
    h.call([] {
        velkor::printf("Select :");
        velkor::getch();
    });
    EXPECT_EQ(s.shown.substr(0, 8), "Select :");
}

TEST(Console, KbhitNeverWaitsAndKeepsTheKey) {
    Harness h;
    h.keys.add(key::F1, 5000);
    // Every start value differs from the expected result, so a call that never stored anything
    // would show.
    int16_t first = 1, second = 0, c1 = -1, c2 = -1;
    h.call([&] {
        first = velkor::kbhit();
        // Moves the clock 10 ms on, past the key's arrival at 5000 us.
        velkor::delay(10);
        second = velkor::kbhit();
        c1 = velkor::getch();
        // A function key takes two reads: first 0, then the scan code, 59 for F1. The kbhit before
        // them must not have used up either half.
        c2 = velkor::getch();
    });
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(c1, 0);
    EXPECT_EQ(c2, 59);
}

TEST(Console, BioskeyGivesTheWholeWordAndDelayAdvancesTheClock) {
    Harness h;
    h.keys.add(key::F1);
    int16_t w = 0;
    h.call([&] {
        velkor::delay(1);
        w = velkor::bioskey(0);
    });
    // The high byte is the scan code 0x3B and the low byte, the character, is 0. The cast keeps
    // the comparison unsigned.
    EXPECT_EQ(uint16_t(w), 0x3B00);
    EXPECT_EQ(h.pc.clock.now(), 1000u);
}

TEST(Console, ALoopThatNeverWaitsEndsAtTheTimeLimit) {
    Harness h;
    h.keys.set_time_limit(1000000);
    int looks = 0;
    EXPECT_EQ(h.call([&] {
        for (;;) {
            velkor::delay(100);
            velkor::kbhit();
            ++looks;
        }
    }),
              -2);
    // Each pass takes 100 ms. The tenth look comes as the clock reaches 1,000,000 us and still
    // returns; the eleventh pass is ended before it can count.
    EXPECT_EQ(looks, 10);
}

// The loop has no delay and asks for no key, so the port reads themselves must move the clock and
// notice the limit.
TEST(Console, APortPollThatNeverEndsEndsAtTheTimeLimit) {
    Harness h;
    h.keys.set_time_limit(1000000);
    EXPECT_EQ(h.call([] {
        while (velkor::inportb(0x279) != 0x42) {
        }
    }),
              -2);
    EXPECT_GT(h.pc.clock.now(), 1000000u);
    EXPECT_LT(h.pc.clock.now(), 1010000u) << "soon after the limit";
}

}  // namespace
}  // namespace velkor::test

/*
 * Feeds terminal byte sequences to KeyDecoder and checks the PC key words that come out, then
 * checks how KeyQueue hands such words to a program that reads characters or whole words. Bytes go
 * in through feed(), end_of_burst() settles an escape that could still grow, and has_key() with
 * take() drains the result. The queue tests push key words directly, so the two halves share only
 * the word format.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/keyqueue.h"
#include "keyboard/keywords.h"
#include "term/keydecode.h"

namespace velkor::plat {
namespace {

// With burst_ends false the decoder is left as it would be between two reads, so a lone ESC stays
// pending and gives no key.
std::vector<uint16_t> decode(const std::string& bytes, bool burst_ends = true) {
    KeyDecoder d;
    d.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (burst_ends) d.end_of_burst();
    std::vector<uint16_t> out;
    while (d.has_key()) out.push_back(d.take());
    return out;
}

// One row: the bytes a terminal sends and the one word they must give. A word holds the PC scan
// code in its high byte and the character in its low byte: "a" is 0x1E61, scan code 0x1E and ASCII
// 0x61. Keys without a character, such as F1 at 0x3B00, have a low byte of 0.
struct Seq {
    const char* name;
    std::string bytes;
    uint16_t word;
};

class XtermKeys : public testing::TestWithParam<Seq> {};

TEST_P(XtermKeys, DecodeToPcKeyWord) {
    // Comparing whole vectors also fails a sequence that gives its key and then leaks a trailing
    // byte as a second one.
    EXPECT_EQ(decode(GetParam().bytes), std::vector<uint16_t>{GetParam().word}) << GetParam().name;
}

// The parameter after the semicolon is xterm's modifier: 2 for Shift, 3 for Alt, 5 for Ctrl. The
// names become test names, so they must be unique and alphanumeric. "\x1b" "A" is split in two
// because a hex escape takes every hex digit that follows it.
INSTANTIATE_TEST_SUITE_P(
    Keys, XtermKeys,
    testing::Values(Seq{"F1", "\x1bOP", 0x3B00}, Seq{"F2", "\x1bOQ", 0x3C00}, Seq{"F3", "\x1bOR", 0x3D00},
                    Seq{"F4", "\x1bOS", 0x3E00}, Seq{"F5", "\x1b[15~", 0x3F00}, Seq{"F6", "\x1b[17~", 0x4000},
                    Seq{"F7", "\x1b[18~", 0x4100}, Seq{"F8", "\x1b[19~", 0x4200}, Seq{"F9", "\x1b[20~", 0x4300},
                    Seq{"F10", "\x1b[21~", 0x4400}, Seq{"F11", "\x1b[23~", 0x8500}, Seq{"F12", "\x1b[24~", 0x8600},
                    Seq{"ShiftF1", "\x1b[1;2P", 0x5400}, Seq{"ShiftF10", "\x1b[21;2~", 0x5D00},
                    Seq{"CtrlF1", "\x1b[1;5P", 0x5E00}, Seq{"AltF5", "\x1b[15;3~", 0x6C00},
                    Seq{"LinuxF1", "\x1b[[A", 0x3B00}, Seq{"VtF1", "\x1b[11~", 0x3B00},
                    Seq{"Esc", "\x1b", 0x011B}, Seq{"Enter", "\r", 0x1C0D}, Seq{"EnterLf", "\n", 0x1C0D},
                    Seq{"Backspace", "\x7f", 0x0E08}, Seq{"Tab", "\t", 0x0F09}, Seq{"a", "a", 0x1E61},
                    Seq{"A", "A", 0x1E41}, Seq{"digit1", "1", 0x0231}, Seq{"digit2", "2", 0x0332},
                    Seq{"minus", "-", 0x0C2D}, Seq{"dot", ".", 0x342E}, Seq{"space", " ", 0x3920},
                    Seq{"Up", "\x1b[A", 0x4800}, Seq{"LeftSs3", "\x1bOD", 0x4B00},
                    Seq{"Home", "\x1b[H", 0x4700}, Seq{"Del", "\x1b[3~", 0x5300},
                    Seq{"AltX", "\x1bx", 0x2D00}, Seq{"AltShiftA", "\x1b" "A", 0x1E00}, Seq{"Alt1", "\x1b" "1", 0x7800},
                    Seq{"AltF1", "\x1b[1;3P", 0x6800}, Seq{"CtrlF10", "\x1b[21;5~", 0x6700},
                    Seq{"ShiftF12", "\x1b[24;2~", 0x8800}, Seq{"CtrlRight", "\x1b[1;5C", 0x7400},
                    Seq{"EndSs3", "\x1bOF", 0x4F00}, Seq{"PgUp", "\x1b[5~", 0x4900}, Seq{"Ins", "\x1b[2~", 0x5200},
                    // tmux (TERM=screen or tmux-256color) sends Home and End as the VT220 did.
                    Seq{"TmuxHome", "\x1b[1~", 0x4700}, Seq{"TmuxEnd", "\x1b[4~", 0x4F00},
                    // The Linux console: F1..F5 as ESC [ [ A..E, Shift+F1..F8 as F13..F20.
                    Seq{"LinuxF5", "\x1b[[E", 0x3F00}, Seq{"LinuxShiftF1", "\x1b[25~", 0x5400},
                    Seq{"LinuxShiftF3", "\x1b[28~", 0x5600}, Seq{"LinuxShiftF5", "\x1b[31~", 0x5800},
                    Seq{"LinuxShiftF8", "\x1b[34~", 0x5B00}),
    [](const testing::TestParamInfo<Seq>& i) { return std::string(i.param.name); });

TEST(Keys, EscapeAloneIsTakenAtTheEndOfTheBurst) {
    EXPECT_TRUE(decode("\x1b", false).empty());  // may still become a sequence
    EXPECT_EQ(decode("\x1b"), std::vector<uint16_t>{key::Esc});
}

TEST(Keys, SequenceSplitAcrossReadsStillDecodes) {
    KeyDecoder d;
    d.feed(reinterpret_cast<const uint8_t*>("\x1b["), 2);
    EXPECT_FALSE(d.has_key());
    d.feed(reinterpret_cast<const uint8_t*>("17~"), 3);
    ASSERT_TRUE(d.has_key());
    EXPECT_EQ(d.take(), key::F6);
}

TEST(Keys, SeveralKeysInOneBurst) {
    // The first of the two adjacent ESC bytes is the Esc key; the second opens the F10 sequence.
    EXPECT_EQ(decode("\x1bOP6\r\x1b\x1b[21~"),
              (std::vector<uint16_t>{key::F1, 0x0736, key::Enter, key::Esc, key::F10}));
}

TEST(Keys, NonAsciiAndUnknownSequencesGiveNoKeys) {
    EXPECT_TRUE(decode("\xc3\xa9\xe2\x82\xac\x1b[99~\x1b[?1;2c").empty());
    // The two bytes of the accented letter are dropped without swallowing the x behind them.
    EXPECT_EQ(decode("\xc3\xa9x"), std::vector<uint16_t>{0x2D78});
}

TEST(KeyQueue, ExtendedKeyReadsAsZeroThenScanCode) {
    KeyQueue q;
    q.push(key::F1);
    q.push(key::Esc);
    // F1 is 0x3B00: its low byte 0 comes first, then its scan code 0x3B, which is 59. Esc has a
    // character, 27, and so takes one read.
    EXPECT_EQ(q.take_char(), 0);
    EXPECT_FALSE(q.empty());  // the scan code still waits
    EXPECT_EQ(q.take_char(), 59);
    EXPECT_EQ(q.take_char(), 27);
    EXPECT_TRUE(q.empty());
}

TEST(KeyQueue, WordDropsAHeldBackScanCode) {
    KeyQueue q;
    q.push(key::F7);
    q.push(key::F2);
    EXPECT_EQ(q.take_char(), 0);
    // The first read took F7's 0 and left its scan code 65 waiting. A word read must discard that
    // half key and return F2 whole.
    EXPECT_EQ(q.take_word(), key::F2);
    EXPECT_TRUE(q.empty());
}

}  // namespace
}  // namespace velkor::plat

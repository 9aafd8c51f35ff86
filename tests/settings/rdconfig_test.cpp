/*
 * Checks which port pair the program takes from the first line of VELKOR.CFG, and when it stops to
 * say that it uses defaults. The table cases write a file, run rdconfig alone in a Harness and
 * compare dataport, statusport, the screen and the keys left over. The single tests after the
 * table put a directory or a link under that name, or make whole runs, where the file one run
 * writes is read by the next.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "keyboard/keywords.h"
#include "settings.h"
#include "settings/cfgdir.h"
#include "support/harness.h"

namespace velkor::test {
namespace {

const char* const defaults_openmsg = "CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY";

// The port pair before rdconfig, so that "nothing stored" cannot pass for
// "the default stored".
constexpr int16_t before = 0x123;

struct ReadCase {
    const char* label;
    // Missing and empty differ: no file expects the message and 0x278, an empty string expects
    // silence and both ports left as they were.
    std::optional<std::string> file;  // nothing: no file at all
    int16_t port;                     // dataport afterwards
    bool message;
};

// gtest finds this by argument-dependent lookup and shows the label for a failing case instead of
// the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class ReadConfig : public CfgDir, public testing::WithParamInterface<ReadCase> {};

TEST_P(ReadConfig, SetsThePortPairFromTheFirstLine) {
    const ReadCase& c = GetParam();
    if (c.file) put("VELKOR.CFG", *c.file);
    Harness h;
    // Set only once the harness exists: building it puts the program back to its initial state,
    // which would undo these two values.
    dataport = before;
    statusport = before + 1;
    // Queued in every case, even where no wait is expected: the count left over, 0 or 1, then
    // tells whether rdconfig took a key.
    h.keys.add(plat::key::Enter);

    EXPECT_EQ(h.call([] { rdconfig(); }), 0);

    EXPECT_EQ(dataport, c.port);
    EXPECT_EQ(statusport, int16_t(c.port + 1));
    if (c.message) {
        EXPECT_EQ(h.line(0), defaults_openmsg);
        EXPECT_EQ(h.pc.text.cursor_row(), 1);
        EXPECT_EQ(h.keys.pending(), 0u) << "waits for one key";
    } else {
        EXPECT_EQ(h.screen(), std::string(25, '\n'));
        EXPECT_EQ(h.keys.pending(), 1u) << "success waits for nothing";
    }
    if (c.file) {
        EXPECT_EQ(get("VELKOR.CFG"), c.file) << "reading leaves the file alone";
    }
}

// Only the first 127 characters of the line count. After 125 spaces just "37" fits, giving 0x37;
// with one space fewer all of "378" does.
const std::string spaces125(125, ' ');

// A number wider than 16 bits stores nothing: 10000 leaves 0x123 in place, while ffff fits and is
// held as -1, so statusport becomes 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReadConfig,
    testing::Values(
        ReadCase{"missing", std::nullopt, 0x278, true},
        ReadCase{"lpt1", "378\n", 0x378, false},
        ReadCase{"lpt2", "278\n", 0x278, false},
        ReadCase{"lower_case", "3bc\n", 0x3BC, false},
        ReadCase{"upper_case", "3BC\n", 0x3BC, false},
        ReadCase{"spaces_and_more", "  378 and more\n", 0x378, false},
        ReadCase{"tab_before", "\t278\n", 0x278, false},
        ReadCase{"prefix", "0x378\n", 0x378, false},
        ReadCase{"upper_prefix", "0X3bc\n", 0x3BC, false},
        ReadCase{"empty", "", before, false},
        ReadCase{"word", "LPT1\n", before, false},
        ReadCase{"second_line_never_read", "LPT1\n378\n", before, false},
        ReadCase{"blank_first_line", "\n378\n", before, false},
        ReadCase{"second_line_ignored", "278\n378\n", 0x278, false},
        ReadCase{"crlf", "378\r\n", 0x378, false},
        ReadCase{"no_line_end", "378", 0x378, false},
        ReadCase{"long_line_number_first", "378" + std::string(197, 'x') + "\n", 0x378, false},
        ReadCase{"long_line_number_past_127", std::string(197, ' ') + "378\n", before, false},
        ReadCase{"number_cut_at_127", spaces125 + "378\n", 0x37, false},
        ReadCase{"number_ends_at_127", spaces125.substr(1) + "378\n", 0x378, false},
        ReadCase{"binary_junk", std::string("\x00\x01\xff\xfe" "378\n", 9), before, false},
        ReadCase{"nul_after_number", std::string("2bc\x00" "999", 7), 0x2BC, false},
        ReadCase{"widest_16_bits", "ffff\n", int16_t(0xFFFF), false},
        ReadCase{"ffffffff", "ffffffff\n", before, false},
        ReadCase{"seventeen_bits", "10000\n", before, false},
        ReadCase{"wider_than_32_bits", "100000378\n", before, false},
        ReadCase{"signed", "-378\n", before, false}),
    [](const testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.label); });

TEST_F(CfgDir, ADirectoryNamedLikeTheFileIsNotReadable) {
    ASSERT_EQ(mkdir("VELKOR.CFG", 0700), 0);
    Harness h;
    dataport = before;
    // No key is scripted, so the call ends in the wait with -1; the ports checked below were
    // therefore stored before it.
    EXPECT_EQ(h.call([] { rdconfig(); }), -1) << "waits for a key";
    EXPECT_EQ(h.line(0), defaults_openmsg);
    EXPECT_EQ(dataport, 0x278);
    EXPECT_EQ(statusport, 0x279);
}

TEST_F(CfgDir, AReadableSymbolicLinkIsRead) {
    put("elsewhere", "3bc\n");
    ASSERT_EQ(symlink("elsewhere", "VELKOR.CFG"), 0);
    Harness h;
    EXPECT_EQ(h.call([] { rdconfig(); }), 0);
    EXPECT_EQ(dataport, 0x3BC);
}

// The message shows at every start until F8 has written the file once.
TEST_F(CfgDir, MessageAtEachStartUntilTheFileIsWritten) {
    for (int start = 0; start < 2; ++start) {
        Harness h;
        EXPECT_EQ(h.run(), -1);
        EXPECT_EQ(h.line(0), defaults_openmsg) << "start " << start;
    }
    {
        // Enter gets past the message, then F8 and "1" choose and write 378.
        Harness h;
        h.keys.add(plat::key::Enter);
        h.keys.add(plat::key::F8);
        h.keys.add_text("1");
        h.keys.add(plat::key::Enter);
        EXPECT_EQ(h.run(), -1);
        EXPECT_EQ(h.line(1), "                        MORLESK VELKOR Rev 1.0");
    }
    // A new harness forgets the port chosen above, so 0x378 can only come from the file.
    Harness h;
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(h.line(0), "");
    EXPECT_EQ(h.line(1), "                        MORLESK VELKOR Rev 1.0");
    EXPECT_EQ(dataport, 0x378);
    EXPECT_EQ(statusport, 0x379);
}

// The table shows an empty file storing nothing; here 0x278 is simply the program's initial value,
// left untouched.
TEST_F(CfgDir, AnEmptyFileStartsSilentlyOnTheDefaults) {
    put("VELKOR.CFG", "");
    Harness h;
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(h.line(1), "                        MORLESK VELKOR Rev 1.0");
    EXPECT_EQ(dataport, 0x278);
    EXPECT_EQ(statusport, 0x279);
}

}  // namespace
}  // namespace velkor::test

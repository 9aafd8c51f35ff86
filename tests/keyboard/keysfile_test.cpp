// Keys files: what a line's quotes and comments make of it, and which files
// are not taken at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "keyboard/keyscript.h"
#include "keyboard/keysfile.h"
#include "keyboard/keywords.h"
#include "support/pngread.h"

namespace velkor::plat {
namespace {

using test::TempDir;

// A step as a word a test can compare: "F1", "'a'", "wait=1000000",
// "wait-for=TEXT", "timeout=...".
std::vector<std::string> shown(const KeySteps& steps) {
    // A Keys step gives one entry for each of its keys, the other kinds one entry for the whole
    // step.
    std::vector<std::string> out;
    for (const ScriptStep& s : steps) {
        switch (s.kind) {
        case ScriptStep::Kind::Keys:
            for (char16_t w : s.keys) {
                std::string name;
                // Space is left out of the names, so a blank falls through to the quoted form like
                // other typed characters.
                for (const KeyName& k : key_names)
                    if (k.word == w && k.name != "Space") name = k.name;
                // The low byte of a typed character's key word is its ASCII code: 0x3920 gives
                // 0x20 and is shown as ' '.
                if (name.empty()) name = std::string("'") + char(w & 0xff) + "'";
                out.push_back(name);
            }
            break;
        case ScriptStep::Kind::Wait: out.push_back("wait=" + std::to_string(s.us)); break;
        case ScriptStep::Kind::Timeout: out.push_back("timeout=" + std::to_string(s.us)); break;
        case ScriptStep::Kind::WaitFor: out.push_back("wait-for=" + s.text); break;
        case ScriptStep::Kind::Answer: out.push_back("answer=" + s.text); break;
        }
    }
    return out;
}

// A case with an empty error must be read and give exactly these steps. With an error set, only
// the refusal and its message are checked, so steps stays empty in the table.
struct Quoting {
    const char* name;
    const char* text;                // the file
    std::vector<std::string> steps;  // what it types and waits for
    const char* error;               // or the one line it gives, after "bad --keys-file PATH "
};
// googletest picks this up by its name and prints a failing case by its short name instead of its
// contents.
void PrintTo(const Quoting& c, std::ostream* os) { *os << c.name; }

class KeysFileLines : public testing::TestWithParam<Quoting> {};

TEST_P(KeysFileLines, AHashOutsideQuotesBeginsAComment) {
    const Quoting& c = GetParam();
    TempDir d;
    // Binary, so that the \r\n of a case reaches the reader unchanged. The stream is a temporary
    // that closes at the end of this statement, so the file is complete before it is read.
    std::ofstream(d.file("s.keys"), std::ios::binary) << c.text;
    KeySteps steps;
    std::string error;
    bool ok = read_keys_file(d.file("s.keys"), steps, error);
    if (*c.error) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, "bad --keys-file " + d.file("s.keys") + " " + c.error);
    } else {
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(shown(steps), c.steps);
    }
}

INSTANTIATE_TEST_SUITE_P(
    KeysFile, KeysFileLines,
    testing::Values(
        Quoting{"CommentAfterAStep", "F1 # the voltmeter\n", {"F1"}, ""},
        Quoting{"CommentLine", "# first the menu\nF2\n", {"F2"}, ""},
        Quoting{"CommentRightAfterAWord", "F1#F2\n", {"F1"}, ""},
        Quoting{"HashInsideQuotesIsTyped", "\"a#b\"\n", {"'a'", "'#'", "'b'"}, ""},
        Quoting{"HashInsideAWaitFor", "wait-for=\"x # y\" F10\n", {"wait-for=x # y", "F10"}, ""},
        Quoting{"QuotesInsideACommentAreNotOpened", "\"ab\" # \"cd\n", {"'a'", "'b'"}, ""},
        Quoting{"AfterAClosedQuoteAHashIsAComment", "\"a\" # b \"c\" # d\n", {"'a'"}, ""},
        Quoting{"UnclosedQuoteHidesNoComment", "\"open # x\n", {}, "line 1: unclosed quote in \"open # x"},
        Quoting{"AQuoteEndsWithItsLine", "F1\n\"a\nb\"\n", {}, "line 2: unclosed quote in \"a"},
        Quoting{"WindowsLineEnds", "F1\r\nF2 # x\r\n", {"F1", "F2"}, ""},
        Quoting{"NoLastLineEnd", "F3", {"F3"}, ""},
        Quoting{"Empty", "", {}, ""},
        Quoting{"TheBadLineNamed", "F1\n# fine\nwait=soon\n", {}, "line 3: bad wait: wait=soon (wait=SECONDS)"}),
    [](const auto& i) { return std::string(i.param.name); });

// Read whole at start: only a regular file, and one no longer than the bound.
TEST(KeysFile, OnlyARegularFileOfTheBoundAtMost) {
    TempDir d;
    const std::string at_bound = d.file("at.keys"), past = d.file("past.keys"), fifo = d.file("f.fifo");
    {
        // F10, the blank, two quotes and the line end take 7 bytes, so the a's fill the file to
        // exactly the bound.
        std::string text = "F10 \"" + std::string(max_keys_file_bytes - 7, 'a') + "\"\n";
        ASSERT_EQ(text.size(), max_keys_file_bytes);
        std::ofstream(at_bound, std::ios::binary) << text;
        // One byte past the bound. The extra blank would type nothing, so only the length can be
        // the reason for the refusal.
        std::ofstream(past, std::ios::binary) << text << ' ';
    }
    // Nothing writes to this pipe, so a reader that opened it in the ordinary blocking way would
    // wait forever and hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    KeySteps steps;
    std::string error;
    EXPECT_TRUE(read_keys_file(at_bound, steps, error)) << error;
    ASSERT_EQ(steps.size(), 1u);
    // F10 and the quoted text end up in one step: 1 key and then the max_keys_file_bytes - 7 a's.
    // This also shows that nothing was cut off at the bound.
    EXPECT_EQ(steps[0].keys.size(), 1 + max_keys_file_bytes - 7);
    struct Refused {
        std::string path, said;
    };
    // /dev/zero never ends, so it must be refused for what it is and not for its length. The text
    // for the absent file is the system's own message.
    for (const Refused& r : {Refused{past, "larger than 1 MiB"}, Refused{"/dev/zero", "not a regular file"},
                             Refused{fifo, "not a regular file"}, Refused{d.path(), "not a regular file"},
                             Refused{d.file("none.keys"), "No such file or directory"}}) {
        KeySteps none;
        EXPECT_FALSE(read_keys_file(r.path, none, error)) << r.path;
        // A file that is not taken at all gives its path and a reason, without the "bad" and the
        // line number that a faulty line gets.
        EXPECT_EQ(error, "--keys-file " + r.path + ": " + r.said);
        // A refusal must leave the caller's steps empty, so each round starts with a new list.
        EXPECT_TRUE(none.empty());
    }
}

}  // namespace
}  // namespace velkor::plat

// The directory frames are saved in: numbered on past the highest frame
// there, under names that sort as their numbers do; what a killed save left
// cleaned up by the next;
// no name velkor gives there reached through a symbolic link.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <locale.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "formats/table.h"
#include "services/outputs/framedir.h"
#include "services/outputs/saveframe.h"
#include "support/pngread.h"

namespace velkor::test {
namespace {

using plat::FrameColumns;
using plat::Framebuffer;

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every name in the directory, sorted, hidden ones too.
std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

int save(const std::string& dir, std::string& error) {
    static uint8_t codes[640] = {};
    return plat::save_frame(plat::linked_formats(), dir, Framebuffer{}, FrameColumns{codes, 0, 100, 2.4f}, std::max(plat::next_frame(dir, error), 1),
                            error);
}

struct NumberCase {
    const char* name;
    std::vector<const char*> there;  // files in the directory before the save
    int expected;                    // the new frame's number; 0: none left
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class FrameNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(FrameNumber, OnePastTheHighestThere) {
    const NumberCase& c = GetParam();
    TempDir d;
    for (const char* f : c.there) put(d.file(f), "someone's\n");
    std::string error;
    int n = save(d.path(), error);
    EXPECT_EQ(n, c.expected) << error;
    if (c.expected == 0) {
        EXPECT_EQ(error, "no frame number left in " + d.path() + " (scope-e999999999 is the last)");
        std::vector<std::string> before(c.there.begin(), c.there.end());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(names(d.path()), before) << "nothing written, nothing left";
    }
    for (const char* f : c.there) EXPECT_EQ(read_lines(d.file(f)), std::vector<std::string>{"someone's"}) << f;
}

INSTANTIATE_TEST_SUITE_P(
    Save, FrameNumber,
    testing::Values(NumberCase{"EmptyDirectory", {}, 1},
                    NumberCase{"AfterAGap", {"scope-0001.png", "scope-0001.csv", "scope-0001.sr", "scope-0003.csv"}, 4},
                    NumberCase{"OnlyOnePartCounts", {"scope-0041.sr"}, 42},
                    NumberCase{"OtherNamesDoNot", {"scope-0050.txt", "scope-00x1.png", "scope-7.png", "notes.csv"}, 1},
                    NumberCase{"TheLastOfFourDigits", {"scope-9998.png"}, 9999},
                    NumberCase{"PastFourDigits", {"scope-9999.png"}, 10000},
                    NumberCase{"AfterALetteredName", {"scope-0005.png", "scope-a12345.csv"}, 12346},
                    NumberCase{"PastFiveDigits", {"scope-a99999.sr"}, 100000},
                    NumberCase{"TheLettersOrder", {"scope-b100000.png", "scope-a99999.png", "scope-9999.png"}, 100001},
                    // Someone's plain wide number: no number is given twice.
                    NumberCase{"APlainWideName", {"scope-10000.png"}, 10001},
                    NumberCase{"ALetterWithTheWrongWidth",
                               {"scope-a1000.png", "scope-a100000.png", "scope-a01234.png", "scope-A12345.png"}, 1},
                    NumberCase{"TheLastNumber", {"scope-e999999998.png"}, 999'999'999},
                    NumberCase{"PastTheLast", {"scope-e999999999.png"}, 0},
                    NumberCase{"PastTheLetters", {"scope-f1000000000.png"}, 0}),
    [](const auto& i) { return std::string(i.param.name); });

struct NameCase {
    int number;
    const char* name;
};

// Today's four digits stay as they are; past them a letter tells the width,
// so that byte order, and a locale's order, is the numbers' order.
TEST(FrameName, SortsAsTheNumbersDo) {
    const NameCase cases[] = {{1, "scope-0001"},         {42, "scope-0042"},           {9999, "scope-9999"},
                              {10000, "scope-a10000"},   {99999, "scope-a99999"},       {100000, "scope-b100000"},
                              {999999, "scope-b999999"}, {1000000, "scope-c1000000"},   {10000000, "scope-d10000000"},
                              {100000000, "scope-e100000000"}, {999999999, "scope-e999999999"}};
    for (const NameCase& c : cases) EXPECT_EQ(plat::FrameDir::name(c.number), c.name);
    std::vector<int> numbers;
    for (const NameCase& c : cases)
        for (int d : {-1, 0, 1}) numbers.push_back(std::max(1, std::min(c.number + d, 999'999'999)));
    std::sort(numbers.begin(), numbers.end());
    std::vector<std::string> by_number;
    for (int n : numbers) by_number.push_back(plat::FrameDir::name(n) + ".png");
    std::vector<std::string> by_bytes = by_number;
    std::sort(by_bytes.begin(), by_bytes.end());
    EXPECT_EQ(by_bytes, by_number);
    // As ls and a shell's glob sort them, in each locale this machine has.
    for (const char* loc : {"C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "sv_SE.UTF-8"}) {
        locale_t l = newlocale(LC_COLLATE_MASK, loc, locale_t(0));
        if (!l) continue;
        std::vector<std::string> by_locale = by_number;
        std::sort(by_locale.begin(), by_locale.end(),
                  [&](const std::string& a, const std::string& b) { return strcoll_l(a.c_str(), b.c_str(), l) < 0; });
        EXPECT_EQ(by_locale, by_number) << loc;
        freelocale(l);
    }
}

// What a save that was killed leaves, planted by hand as that save made it:
// its hidden files, some perhaps already linked to their frame names.
struct Leftover {
    const char* name;
    std::vector<const char*> linked;  // parts of frame 3 that are the hidden files themselves
    bool held;                        // the run that wrote them still holds them
    std::vector<std::string> after;   // the directory after the next save
};
void PrintTo(const Leftover& c, std::ostream* os) { *os << c.name; }

class KilledSave : public testing::TestWithParam<Leftover> {};

TEST_P(KilledSave, TheNextSaveCleansUpAndAFrameIsWholeOrGone) {
    const Leftover& c = GetParam();
    TempDir d;
    for (const char* f : {"scope-0001.png", "scope-0001.csv", "scope-0001.sr"}) put(d.file(f), "an older frame\n");
    std::vector<int> fds;
    const char* parts[] = {"png", "csv", "sr"};
    for (const char* part : parts) {
        std::string hidden = d.file(std::string(".velkor-999999-") + part + ".part");
        put(hidden, std::string("frame 3, ") + part + "\n");
        int fd = open(hidden.c_str(), O_RDONLY | O_CLOEXEC);
        if (c.held) {
            ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        }
        fds.push_back(fd);
        for (const char* l : c.linked) {
            if (std::string(l) != part) continue;
            ASSERT_EQ(link(hidden.c_str(), d.file(std::string("scope-0003.") + part).c_str()), 0);
        }
    }
    std::string error;
    int n = save(d.path(), error);
    for (int fd : fds) close(fd);
    EXPECT_GT(n, 0) << error;
    std::vector<std::string> expected = c.after;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(d.path()), expected);
}

#define OLDER "scope-0001.csv", "scope-0001.png", "scope-0001.sr"
#define HIDDEN ".velkor-999999-csv.part", ".velkor-999999-png.part", ".velkor-999999-sr.part"
INSTANTIATE_TEST_SUITE_P(
    Save, KilledSave,
    testing::Values(
        Leftover{"WhileWriting", {}, false, {OLDER, "scope-0002.csv", "scope-0002.png", "scope-0002.sr"}},
        Leftover{"WhileLinkingIsTakenBack", {"png", "csv"}, false, {OLDER, "scope-0002.csv", "scope-0002.png", "scope-0002.sr"}},
        Leftover{"AfterLinkingStays",
                 {"png", "csv", "sr"},
                 false,
                 {OLDER, "scope-0003.csv", "scope-0003.png", "scope-0003.sr", "scope-0004.csv", "scope-0004.png",
                  "scope-0004.sr"}},
        Leftover{"StillHeldIsLeftAlone",
                 {"png"},
                 true,
                 {OLDER, HIDDEN, "scope-0003.png", "scope-0004.csv", "scope-0004.png", "scope-0004.sr"}}),
    [](const auto& i) { return std::string(i.param.name); });

// Links planted in the save directory under the names velkor gives there:
// none is followed, nothing lands where they point.
TEST(SaveDir, NoNameIsReachedThroughALink) {
    TempDir d, elsewhere;
    put(elsewhere.file("victim"), "keep\n");
    ASSERT_EQ(symlink(elsewhere.file("victim").c_str(), d.file("measurements.csv").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.file("png").c_str(), d.file("scope-0001.png").c_str()), 0);  // dangling
    ASSERT_EQ(symlink(elsewhere.file("victim").c_str(), d.file(".velkor-" + std::to_string(getpid()) + "-csv.part").c_str()), 0);
    uint8_t codes[640] = {};
    plat::Kept k = plat::keep_frame(plat::linked_formats(), d.path(), Framebuffer{}, FrameColumns{codes, 0, 100, 2.4f}, 1);
    EXPECT_EQ(k.number, 2) << "number 1 is the link's";
    EXPECT_EQ(k.lost, "could not add the frame's measurements: " + d.file("measurements.csv") +
                          ": a symbolic link, not followed");
    EXPECT_EQ(read_lines(elsewhere.file("victim")), std::vector<std::string>{"keep"});
    EXPECT_FALSE(elsewhere.has("png"));
    EXPECT_EQ(read_lines(d.file("scope-0002.csv")).size(), 641u);
}

}  // namespace
}  // namespace velkor::test

/*
 * Checks how a text too long for the status line is cut: each case hands plat::shorten a text and
 * a width in bytes, compares the exact result, and makes sure that it fits with its dots included.
 */
#include <gtest/gtest.h>

#include <string>

#include "services/run/statusline.h"

namespace velkor::test {
namespace {

struct ShortenCase {
    const char* name;
    std::string text;
    size_t width;
    std::string shown;
};

void PrintTo(const ShortenCase& c, std::ostream* os) { *os << c.name; }

class Shorten : public testing::TestWithParam<ShortenCase> {};

TEST_P(Shorten, CutsAfterAWordWithDots) {
    const ShortenCase& c = GetParam();
    std::string got = plat::shorten(c.text, c.width);
    EXPECT_EQ(got, c.shown);
    EXPECT_LE(got.size(), c.width);
}

const std::string note = " velkor | simulated unit | waiting for trigger - press any key";

// At width 50 the dots leave 47 bytes; the text ends after "trigger" at 46, so 49 come out. At 30
// the trailing separator goes too, giving 24 + 3. The path is cut inside its last word, since
// stopping after "to" would keep just 8 bytes. In the case of two-byte characters, 3 bytes are
// free, so one character stays whole and the result is 5 bytes long.
INSTANTIATE_TEST_SUITE_P(
    StatusLine, Shorten,
    testing::Values(ShortenCase{"fits", note, 80, note}, ShortenCase{"fits_exactly", note, note.size(), note},
                    ShortenCase{"after_a_word", note, 50, " velkor | simulated unit | waiting for trigger..."},
                    ShortenCase{"one_short", note, note.size() - 1,
                                " velkor | simulated unit | waiting for trigger - press any..."},
                    ShortenCase{"separators_dropped", note, 30, " velkor | simulated unit..."},
                    ShortenCase{"a_long_path_cut_inside", "saved to /srv/scope/frames/of/today/scope-0001.png", 30,
                                "saved to /srv/scope/frames/..."},
                    ShortenCase{"one_word", "abcdefghijklmnop", 10, "abcdefg..."},
                    ShortenCase{"not_inside_a_character", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 6, "\xc3\xa9..."},
                    ShortenCase{"dots_only", "abcdef", 3, "..."}, ShortenCase{"narrower_than_dots", "abcdef", 2, ".."},
                    ShortenCase{"no_room", "abcdef", 0, ""}),
    [](const testing::TestParamInfo<ShortenCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test

/*
 * Writes strings to a fresh TextScreen in each test, then checks the cells and the cursor, counted
 * from 0. Whole rows are compared without their trailing blanks; single cells pin a character to
 * its column.
 */
#include <gtest/gtest.h>

#include <string>

#include "console/textscreen.h"

namespace velkor::plat {
namespace {

std::string trimmed(const TextScreen& s, int r) {
    std::string line = s.row(r);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

TEST(TextScreen, CarriageReturnOverwritesTheLine) {
    TextScreen s;
    s.write("Range  2.40  A/D reading 7f  Voltage   0.00\r");
    s.write("Range 12.00  A/D reading ff  Voltage  12.00\r");
    EXPECT_EQ(trimmed(s, 0), "Range 12.00  A/D reading ff  Voltage  12.00");
    EXPECT_EQ(s.cursor_row(), 0);
    EXPECT_EQ(s.cursor_col(), 0);
}

TEST(TextScreen, TabsStopAtMultiplesOfEight) {
    TextScreen s;
    // A tab moves at least one column: from 7 it goes to 8, but from 8, itself a stop, on to 16.
    s.write("\t\t\tX\nab\tc\n1234567\td\n12345678\te");
    EXPECT_EQ(s.at(0, 24), 'X');
    EXPECT_EQ(s.at(1, 8), 'c');
    EXPECT_EQ(s.at(2, 8), 'd');
    EXPECT_EQ(s.at(3, 16), 'e');
}

TEST(TextScreen, NewlineAndCarriageReturn) {
    TextScreen s;
    // The return erases nothing: X replaces only the d, and ef stays.
    s.write("abc\ndef\rX");
    EXPECT_EQ(trimmed(s, 0), "abc");
    EXPECT_EQ(trimmed(s, 1), "Xef");
    EXPECT_EQ(s.cursor_col(), 1);
}

TEST(TextScreen, WrapsAtColumnEighty) {
    TextScreen s;
    s.write(std::string(80, 'a') + "b");
    EXPECT_EQ(s.at(0, 79), 'a');
    EXPECT_EQ(s.at(1, 0), 'b');
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_col(), 1);
}

TEST(TextScreen, ScrollsPastTheLastRow) {
    TextScreen s;
    for (int i = 0; i < 26; ++i) s.write("line " + std::to_string(i) + "\n");
    // 26 lines and the cursor on a fresh row: three rows went off the top.
    EXPECT_EQ(trimmed(s, 0), "line 2");
    EXPECT_EQ(trimmed(s, 23), "line 25");
    EXPECT_EQ(trimmed(s, 24), "");
    EXPECT_EQ(s.cursor_row(), 24);
}

TEST(TextScreen, ClearHomesTheCursor) {
    TextScreen s;
    s.write("hello\nworld");
    s.clear();
    EXPECT_EQ(trimmed(s, 0), "");
    EXPECT_EQ(trimmed(s, 1), "");
    EXPECT_EQ(s.cursor_row(), 0);
    EXPECT_EQ(s.cursor_col(), 0);
}

TEST(TextScreen, ControlAndNonAsciiBytesShowAsOneCellEach) {
    TextScreen s;
    // \xc3\xa9 is one letter in UTF-8, yet fills two cells: bytes count, not characters.
    s.write("a\x01\xc3\xa9z");
    EXPECT_EQ(trimmed(s, 0), "a???z");
}

}  // namespace
}  // namespace velkor::plat

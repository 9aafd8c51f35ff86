// velkor's frame CSV read back as a recording, also as a spreadsheet saves
// it again: with a UTF-8 byte-order mark, with CR LF line ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <span>
#include <string>

#include "formats/framecsv.h"
#include "formats/table.h"
#include "port/sim/recordfile.h"
#include "support/pngread.h"

namespace velkor::test {
namespace {

// Writes a 640-column frame as CSV, alters the text as each case asks, saves it and opens it
// through the recording reader. The altered bytes must not change the result: the rate and every
// column's volts have to match the frame the text came from.
struct Saved {
    const char* name;
    const char* before;  // put before the file's first byte
    bool crlf;
};
void PrintTo(const Saved& c, std::ostream* os) { *os << c.name; }

class FrameCsvRead : public testing::TestWithParam<Saved> {};

TEST_P(FrameCsvRead, TheSamplesAndTheirRate) {
    uint8_t codes[640];
    // The cast wraps modulo 256, so x = 37 gives 259 - 256 = 3; as 7 is odd, all 256 codes occur.
    for (int x = 0; x < 640; ++x) codes[x] = uint8_t(x * 7);
    plat::FrameColumns cols{codes, 320, 100, 2.4f};
    std::string text = GetParam().before;
    for (char c : plat::frame_csv(cols)) {
        if (c == '\n' && GetParam().crlf) text += '\r';
        text += c;
    }
    TempDir d;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading. Binary mode keeps the line ends as built above.
    std::ofstream(d.file("frame.csv"), std::ios::binary) << text;
    std::string error;
    auto file = plat::open_recording(plat::linked_formats(), d.file("frame.csv"), error);
    ASSERT_TRUE(file) << error;
    ASSERT_TRUE(file->held) << "a frame CSV is read whole";
    const auto& rec = file->held;
    // One sample per 100 us, the frame's period.
    EXPECT_EQ(rec->rate_samples, 1u);
    EXPECT_EQ(rec->rate_per_us, 100u);
    ASSERT_EQ(rec->samples.size(), 640u);
    for (int x = 0; x < 640; ++x) EXPECT_NEAR(rec->samples[size_t(x)], cols.volts(x), 1e-6) << x;
}

INSTANTIATE_TEST_SUITE_P(Formats, FrameCsvRead,
                         testing::Values(Saved{"AsVelkorWroteIt", "", false},
                                         Saved{"WithAByteOrderMark", "\xEF\xBB\xBF", false},
                                         Saved{"WithAByteOrderMarkAndCrLf", "\xEF\xBB\xBF", true}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test

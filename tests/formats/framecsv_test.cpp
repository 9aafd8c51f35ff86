// velkor's frame CSV both ways: the text the writer gives, and that text
// read back as a recording.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "formats/framecsv.h"
#include "support/names.h"

namespace velkor::test {
namespace {

using plat::FrameColumns;

// Turns one synthetic frame into CSV text under several trigger columns, periods and full scales.
// One test parses the text by hand and recomputes each field; the other passes it to the CSV
// reader and compares the samples with the frame's own volts. Both draw on the codes the fixture
// fills before each test.
struct CsvCase {
    int trigcol, period;
    float fullscale;
};

class FrameCsv : public testing::TestWithParam<CsvCase> {
protected:
    uint8_t codes[640];
    void SetUp() override {
        // 13 is odd, so the wrapped values run through all 256 codes.
        for (int x = 0; x < 640; ++x) codes[x] = uint8_t(x * 13 + 5);
    }
    FrameColumns cols() const { return FrameColumns{codes, GetParam().trigcol, GetParam().period, GetParam().fullscale}; }
};

TEST_P(FrameCsv, OneRowPerColumn) {
    const CsvCase& c = GetParam();
    std::stringstream text(plat::frame_csv(cols()));
    std::vector<std::string> lines;
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    // The header and 640 columns.
    ASSERT_EQ(lines.size(), 641u);
    EXPECT_EQ(lines[0], "column,time_us,code,volts");
    for (int x = 0; x < 640; ++x) {
        int col, code;
        long t;
        double v;
        ASSERT_EQ(std::sscanf(lines[size_t(x + 1)].c_str(), "%d,%ld,%d,%lf", &col, &t, &code, &v), 4)
            << lines[size_t(x + 1)];
        EXPECT_EQ(col, x);
        // Time counts from the trigger column and is negative before it: with trigger 319 and
        // period 60, column 0 stands at -19140. A trigger of -1 puts column 0 one period after it.
        EXPECT_EQ(t, long(x - c.trigcol) * c.period);
        EXPECT_EQ(code, codes[x]);
        // Code 127 is 0 V and 255 is full scale: 128 * 2.4 / 128 = 2.4.
        EXPECT_NEAR(v, (codes[x] - 127) * double(c.fullscale) / 128, 1e-6);
    }
}

// What the writer wrote, the reader takes: each column's volts as it was
// printed, one sample every period.
TEST_P(FrameCsv, ReadsBackAsARecordingAtItsPeriod) {
    std::string text = plat::frame_csv(cols());
    std::string error;
    // The bytes are read where text holds them, so text is a named variable that outlives the
    // call.
    auto rec = plat::read_scope_csv(plat::Bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->rate_samples, 1u);
    EXPECT_EQ(rec->rate_per_us, uint64_t(GetParam().period));
    ASSERT_EQ(rec->samples.size(), 640u);
    for (int x = 0; x < 640; ++x) EXPECT_NEAR(rec->samples[size_t(x)], cols().volts(x), 2e-6) << x;
}

INSTANTIATE_TEST_SUITE_P(Csv, FrameCsv,
                         testing::Values(CsvCase{0, 100, 2.4f}, CsvCase{319, 60, 12.0f},
                                         CsvCase{-1, 267, 6.0f}, CsvCase{559, 100, 2.4f}),
                         [](const auto& i) {
                             // number_name spells the values for the test name, where a minus sign
                             // or a decimal point is not allowed.
                             return "trigcol_" + number_name(i.param.trigcol) + "_period_" + number_name(i.param.period) +
                                    "_fullscale_" + number_name(i.param.fullscale);
                         });

}  // namespace
}  // namespace velkor::test

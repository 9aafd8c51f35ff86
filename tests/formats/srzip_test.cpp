#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "formats/frame.h"
#include "formats/srzip.h"
#include "support/pngread.h"
#include "support/referee.h"

namespace velkor::test {
namespace {

using plat::FrameColumns;

struct SessionCase {
    const char* name;
    int period_us;
    float fullscale;
    const char* rate_shown;  // as sigrok-cli --show prints it
};

class SessionFile : public testing::TestWithParam<SessionCase> {};

// sigrok-cli, the field's own reader, is the referee: the rate, the channel,
// the 640 samples, and each sample's volts as the frame has them.
TEST_P(SessionFile, SigrokReadsTheRateAndTheVoltsOfTheFrame) {
    const SessionCase& c = GetParam();
    TempDir d;
    uint8_t codes[640];
    for (int x = 0; x < 640; ++x) codes[x] = uint8_t((x * 37 + 11) % 256);  // every code, all over
    FrameColumns cols{codes, 319, c.period_us, c.fullscale};
    std::string error, session;
    ASSERT_TRUE(plat::encode_srzip(cols, session, error)) << error;
    const std::string sr = d.file("frame.sr");
    std::ofstream(sr, std::ios::binary) << session;

    ToolRun show = run_tool("sigrok-cli -i " + sr + " --show");
    ASSERT_EQ(show.status, 0) << show.out;
    EXPECT_NE(show.out.find(std::string("Samplerate: ") + c.rate_shown + "\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("- CH1: analog"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("Analog sample count: 640\n"), std::string::npos) << show.out;

    std::vector<double> volts;
    for (int x = 0; x < 640; ++x) volts.push_back(cols.volts(x));

    ToolRun csv = run_tool("sigrok-cli -i " + sr + " -O csv");
    ASSERT_EQ(csv.status, 0) << csv.out;
    // Comment lines (";"), one line naming the quantity, then one value a line.
    std::vector<std::string> values;
    for (const std::string& l : csv.lines())
        if (!l.empty() && l[0] != ';') values.push_back(l);
    ASSERT_EQ(values.size(), 641u) << csv.out;
    for (int x = 0; x < 640; ++x) {
        char* end = nullptr;
        double theirs = std::strtod(values[size_t(x + 1)].c_str(), &end);
        ASSERT_TRUE(end && *end == '\0') << values[size_t(x + 1)];
        // sigrok-cli prints six significant digits: 1e-6 below 1 V, coarser above.
        double v = volts[size_t(x)];
        double printed = std::fabs(v) < 1 ? 1e-6 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 5);
        EXPECT_NEAR(theirs, v, printed * 1.0001) << "column " << x;
    }

    // Every digit: sigrok's WAV output hands on the samples as 32-bit floats.
    const std::string wav = d.file("back.wav");
    ToolRun w = run_tool("sigrok-cli -i " + sr + " -O wav -o " + wav);
    ASSERT_EQ(w.status, 0) << w.out;
    std::ifstream in(wav, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = bytes.find("data");
    ASSERT_NE(at, std::string::npos);
    at += 8;  // the tag and a length (left open by a streaming writer)
    ASSERT_EQ(bytes.size() - at, 640u * 4);
    for (int x = 0; x < 640; ++x) {
        float f;
        std::memcpy(&f, bytes.data() + at + 4 * size_t(x), 4);
        EXPECT_NEAR(f, volts[size_t(x)], 1e-6) << "column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Save, SessionFile,
                         testing::Values(SessionCase{"Period100us_2V4", 100, 2.4f, "10000"},
                                         SessionCase{"Period60us_12V", 60, 12.0f, "16667"},
                                         SessionCase{"Period267us_6V", 267, 6.0f, "3745"},
                                         SessionCase{"Period75us_2V4", 75, 2.4f, "13333"}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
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
void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.name; }

class SessionFile : public testing::TestWithParam<SessionCase> {};

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The frame of every case: each code somewhere, trigger mid-screen.
struct CaseFrame {
    uint8_t codes[640];
    FrameColumns cols;
    explicit CaseFrame(const SessionCase& c) : cols{codes, 319, c.period_us, c.fullscale} {
        for (int x = 0; x < 640; ++x) codes[x] = uint8_t((x * 37 + 11) % 256);
    }
    CaseFrame(const CaseFrame&) = delete;  // cols points into it
    CaseFrame& operator=(const CaseFrame&) = delete;
};

// A zone away from UTC by an odd quarter hour, for as long as a test runs:
// a stamp in UTC, or in any whole-hour zone, cannot pass for local time.
class LocalZone {
public:
    explicit LocalZone(const char* tz) {
        if (const char* was = std::getenv("TZ")) was_ = was, had_ = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~LocalZone() {
        if (had_) setenv("TZ", was_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    std::string was_;
    bool had_ = false;
};

// Python's zipfile on the archive: testzip's verdict, then one line per
// member in the directory's order (name, method, flags, version needed,
// whether its CRC is that of the bytes read, the extra field's length, its
// stamp as seconds since the epoch in local time), and the members written
// out into the directory given.
constexpr const char* zipfile_script = R"(import sys, time, zipfile, zlib
z = zipfile.ZipFile(sys.argv[1])
print("testzip", z.testzip())
for i in z.infolist():
    data = z.read(i.filename)
    open(sys.argv[2] + "/" + i.filename, "wb").write(data)
    stamp = int(time.mktime(i.date_time + (0, 0, -1)))
    print(i.filename, i.compress_type, i.flag_bits, i.extract_version,
          int(zlib.crc32(data) == i.CRC), len(i.extra), stamp)
)";

// sigrok-cli, the field's own reader, is the referee: the rate, the channel,
// the 640 samples, and each sample's volts as the frame has them.
TEST_P(SessionFile, SigrokReadsTheRateAndTheVoltsOfTheFrame) {
    const SessionCase& c = GetParam();
    TempDir d;
    CaseFrame f(c);
    const FrameColumns& cols = f.cols;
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
    const std::string bytes = read_whole(wav);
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

// Two zip readers nobody here wrote, unzip and Python's zipfile, take the
// archive as whole and sound, see the three members in sigrok's order,
// deflated, with UTF-8 names, no data descriptor or zip64 field, stamped
// with the local time of the save; and both hand back the frame's bytes.
TEST_P(SessionFile, ZipReadersAgreeOnTheMembersAndTheirBytes) {
    const SessionCase& c = GetParam();
    TempDir d;
    CaseFrame f(c);
    LocalZone zone("VLK-5:45");
    std::string error, session;
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(plat::encode_srzip(f.cols, session, error)) << error;
    const std::time_t after = std::time(nullptr);
    const std::string sr = d.file("frame.sr");
    std::ofstream(sr, std::ios::binary) << session;

    // Ends in the plain end record: no comment, no zip64 locator before it.
    ASSERT_GE(session.size(), 22u);
    EXPECT_EQ(session.compare(session.size() - 22, 4, "PK\x05\x06"), 0);
    EXPECT_EQ(session.compare(0, 4, "PK\x03\x04"), 0);

    ToolRun test = run_tool("unzip -t " + sr);
    EXPECT_EQ(test.status, 0) << test.out;
    EXPECT_NE(test.out.find("No errors detected"), std::string::npos) << test.out;
    ToolRun names = run_tool("unzip -Z1 " + sr);
    ASSERT_EQ(names.status, 0) << names.out;
    EXPECT_EQ(names.out, "version\nmetadata\nanalog-1-1-1\n");
    ToolRun unz = run_tool("mkdir " + d.file("unzip") + " && unzip -q " + sr + " -d " + d.file("unzip"));
    ASSERT_EQ(unz.status, 0) << unz.out;

    std::ofstream(d.file("check.py")) << zipfile_script;
    ToolRun py = run_tool("mkdir " + d.file("py") + " && python3 " + d.file("check.py") + " " + sr + " " + d.file("py"));
    ASSERT_EQ(py.status, 0) << py.out;
    std::vector<std::string> lines = py.lines();
    ASSERT_EQ(lines.size(), 4u) << py.out;
    EXPECT_EQ(lines[0], "testzip None");
    const char* order[] = {"version", "metadata", "analog-1-1-1"};
    for (int i = 0; i < 3; ++i) {
        std::istringstream in(lines[size_t(i + 1)]);
        std::string name;
        int method = -1, flags = -1, needed = -1, crc_ok = -1, extra = -1;
        long long stamp = 0;
        ASSERT_TRUE(in >> name >> method >> flags >> needed >> crc_ok >> extra >> stamp) << lines[size_t(i + 1)];
        SCOPED_TRACE(name);
        EXPECT_EQ(name, order[i]);
        EXPECT_EQ(method, 8);           // deflated
        EXPECT_NE(flags & 0x800, 0);    // UTF-8 name
        EXPECT_EQ(flags & 0x9, 0);      // neither encrypted nor followed by a data descriptor
        EXPECT_EQ(needed, 20);
        EXPECT_EQ(crc_ok, 1);
        EXPECT_EQ(extra, 0);            // no zip64 field
        // DOS keeps even seconds: the stamp may fall one second short.
        EXPECT_GE(stamp, static_cast<long long>(before) - 1);
        EXPECT_LE(stamp, static_cast<long long>(after));
    }

    char meta[160];
    std::snprintf(meta, sizeof meta,
                  "[global]\nsigrok version=0.5.2\n\n[device 1]\nsamplerate=%s Hz\ntotal analog=1\nanalog1=CH1\n",
                  c.rate_shown);
    for (const char* dir : {"unzip", "py"}) {
        SCOPED_TRACE(dir);
        const std::string at = d.file(dir) + "/";
        EXPECT_EQ(read_whole(at + "version"), "2");
        EXPECT_EQ(read_whole(at + "metadata"), meta);
        const std::string analog = read_whole(at + "analog-1-1-1");
        ASSERT_EQ(analog.size(), 640u * 4);
        for (int x = 0; x < 640; ++x) {
            uint32_t bits = 0;
            for (int b = 0; b < 4; ++b) bits |= uint32_t(uint8_t(analog[size_t(4 * x + b)])) << (8 * b);
            float v;
            std::memcpy(&v, &bits, sizeof v);
            ASSERT_EQ(v, float(f.cols.volts(x))) << "column " << x;
        }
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

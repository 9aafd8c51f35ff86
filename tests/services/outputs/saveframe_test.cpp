#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "support/names.h"
#include "support/pngread.h"
#include "formats/csvwrite.h"
#include "formats/png.h"
#include "services/outputs/saveframe.h"

namespace velkor::test {
namespace {

using plat::Framebuffer;
using plat::FrameColumns;

// A frame with something in every corner and a pattern that tells rows apart.
Framebuffer sample_frame() {
    Framebuffer fb;
    for (int x = 0; x < 640; ++x) fb.set(x, 194 - (x * 7) % 128, true);
    fb.set(0, 0, true);
    fb.set(639, 0, true);
    fb.set(0, 199, true);
    fb.set(639, 199, true);
    return fb;
}

TEST(SavePng, ReadBackEqualsTheFramebuffer) {
    TempDir d;
    Framebuffer fb = sample_frame();
    std::string error, bytes;
    ASSERT_TRUE(plat::encode_png(fb, bytes, error)) << error;
    std::FILE* f = std::fopen(d.file("a.png").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    Image img;
    ASSERT_TRUE(read_png(d.file("a.png"), img));
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(img.at(x, y), fb.get(x, y)) << x << "," << y;
}

struct CsvCase {
    int trigcol, period;
    float fullscale;
};

class SaveCsv : public testing::TestWithParam<CsvCase> {};

TEST_P(SaveCsv, OneRowPerColumn) {
    const CsvCase& c = GetParam();
    TempDir d;
    uint8_t codes[640];
    for (int x = 0; x < 640; ++x) codes[x] = uint8_t(x * 13 + 5);
    std::stringstream text(plat::frame_csv(FrameColumns{codes, c.trigcol, c.period, c.fullscale}));
    std::vector<std::string> lines;
    for (std::string l; std::getline(text, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 641u);
    EXPECT_EQ(lines[0], "column,time_us,code,volts");
    for (int x = 0; x < 640; ++x) {
        int col, code;
        long t;
        double v;
        ASSERT_EQ(std::sscanf(lines[size_t(x + 1)].c_str(), "%d,%ld,%d,%lf", &col, &t, &code, &v), 4)
            << lines[size_t(x + 1)];
        EXPECT_EQ(col, x);
        EXPECT_EQ(t, long(x - c.trigcol) * c.period);
        EXPECT_EQ(code, codes[x]);
        EXPECT_NEAR(v, (codes[x] - 127) * double(c.fullscale) / 128, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Save, SaveCsv,
                         testing::Values(CsvCase{0, 100, 2.4f}, CsvCase{319, 60, 12.0f},
                                         CsvCase{-1, 267, 6.0f}, CsvCase{559, 100, 2.4f}),
                         [](const auto& i) {
                             return "trigcol_" + number_name(i.param.trigcol) + "_period_" + number_name(i.param.period) +
                                    "_fullscale_" + number_name(i.param.fullscale);
                         });

TEST(SaveFrame, NumbersCountUpAndNeverOverwrite) {
    TempDir d;
    Framebuffer fb = sample_frame();
    uint8_t codes[640] = {};
    FrameColumns cols{codes, 0, 100, 2.4f};
    // Someone else's file holds number 2 (only its CSV): it stays untouched.
    {
        std::FILE* f = std::fopen(d.file("scope-0002.csv").c_str(), "w");
        std::fputs("mine\n", f);
        std::fclose(f);
    }
    std::string error;
    EXPECT_EQ(plat::save_frame(d.path(), fb, cols, 1, error), 1) << error;
    EXPECT_EQ(plat::save_frame(d.path(), fb, cols, 1, error), 3) << error;
    EXPECT_TRUE(d.has("scope-0001.png") && d.has("scope-0001.csv"));
    EXPECT_TRUE(d.has("scope-0003.png") && d.has("scope-0003.csv"));
    EXPECT_FALSE(d.has("scope-0002.png"));
    EXPECT_EQ(read_lines(d.file("scope-0002.csv")), std::vector<std::string>{"mine"});
}

TEST(SaveFrame, DirectoryGoneSaysWhy) {
    TempDir d;
    std::string gone = d.file("gone");
    uint8_t codes[640] = {};
    std::string error;
    EXPECT_EQ(plat::save_frame(gone, Framebuffer{}, FrameColumns{codes, 0, 100, 2.4f}, 1, error), 0);
    EXPECT_NE(error.find(gone + "/scope-0001.png"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(SaveDir, MustExistBeADirectoryAndWritable) {
    TempDir d;
    std::string error;
    EXPECT_TRUE(plat::check_save_dir(d.path(), error)) << error;

    EXPECT_FALSE(plat::check_save_dir(d.file("missing"), error));
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_EQ(error.find('\n'), std::string::npos);

    std::fclose(std::fopen(d.file("plain").c_str(), "w"));
    EXPECT_FALSE(plat::check_save_dir(d.file("plain"), error));
    EXPECT_NE(error.find("not a directory"), std::string::npos);

    if (geteuid() != 0) {
        mkdir(d.file("locked").c_str(), 0500);
        EXPECT_FALSE(plat::check_save_dir(d.file("locked"), error));
        EXPECT_NE(error.find("locked"), std::string::npos);
    }
}

}  // namespace
}  // namespace velkor::test

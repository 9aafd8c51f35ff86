/*
 * Runs the oscilloscope screen against the simulated unit with a save directory set, then compares
 * the PNG and CSV it leaves with the framebuffer and the codes fed in. Directory, trigger mode and
 * scripted keys are set first, because the whole visit happens inside run_scope(). The framebuffer
 * keeps its pixels after the screen closes, so it can still serve as the reference. The cases
 * cover free-running and triggered captures, a search cut short by a key, a run without a trace
 * and a save that fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/pngread.h"
#include "scope_rig.h"

namespace velkor::test {
namespace {

struct Row {
    int col;
    long t;
    int code;
    double volts;
};

// A wrong header gives no rows and a line without all four numbers is dropped, so callers check
// for exactly 640 rows before they index.
std::vector<Row> csv_rows(const std::string& path) {
    auto lines = read_lines(path);
    std::vector<Row> rows;
    if (lines.empty() || lines[0] != "column,time_us,code,volts") return rows;
    for (size_t k = 1; k < lines.size(); ++k) {
        Row r;
        if (std::sscanf(lines[k].c_str(), "%d,%ld,%d,%lf", &r.col, &r.t, &r.code, &r.volts) == 4) rows.push_back(r);
    }
    return rows;
}

// A failed ASSERT ends only this helper, not the calling test, so the CSV checks still run after a
// bad picture.
void expect_png_is_frame(const std::string& path, const plat::Framebuffer& fb) {
    Image img;
    ASSERT_TRUE(read_png(path, img)) << path;
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(img.at(x, y), fb.get(x, y)) << x << "," << y;
}

TEST(ScopeSave, FreeRunningFrameAndItsSamples) {
    TempDir d;
    ScreenRig r;
    r.h.pc.save_dir = d.path();
    std::vector<uint8_t> codes(641);
    for (int n = 0; n < 641; ++n) codes[size_t(n)] = uint8_t(n * 3);
    r.unit.feed(codes);
    r.key_after_pass(2);
    EXPECT_EQ(r.run_scope(), 0);

    expect_png_is_frame(d.file("scope-0001.png"), r.fb());
    auto rows = csv_rows(d.file("scope-0001.csv"));
    ASSERT_EQ(rows.size(), 640u);
    for (int x = 0; x < 640; ++x) {
        EXPECT_EQ(rows[size_t(x)].col, x);
        EXPECT_EQ(rows[size_t(x)].code, data[x + 1]) << "column x shows ring slot x + 1";
        EXPECT_EQ(rows[size_t(x)].code, codes[size_t(x + 1)]);
        EXPECT_EQ(rows[size_t(x)].t, 100L * x) << "free-running: time from column 0";
        // Code 127 is 0 V and 128 steps make 2.4 V: column 0 holds code 3, so (3 - 127) * 2.4 /
        // 128 = -2.325 V.
        EXPECT_NEAR(rows[size_t(x)].volts, (codes[size_t(x + 1)] - 127) * 2.4 / 128, 1e-5);
    }
    EXPECT_EQ(r.h.pc.status.note, "");
}

TEST(ScopeSave, TriggeredTimeCountsFromTheTriggerAndNumbersGoOn) {
    TempDir d;
    for (int run = 1; run <= 2; ++run) {
        ScreenRig r;
        r.h.pc.save_dir = d.path();
        smode = 1;
        r.unit.set_range(plat::RangeSwitch::V12);
        std::vector<uint8_t> codes(2048, 200);
        std::fill(codes.begin(), codes.begin() + 400, 50);  // rises through 127 at sample 400
        r.unit.feed(codes);
        // In this mode the screen holds its one trace until a key comes, here a minute in.
        r.h.keys.add(' ', 60'000'000);
        EXPECT_EQ(r.run_scope(), 0);

        char name[32];
        std::snprintf(name, sizeof name, "scope-%04d", run);
        expect_png_is_frame(d.file(std::string(name) + ".png"), r.fb());
        auto rows = csv_rows(d.file(std::string(name) + ".csv"));
        ASSERT_EQ(rows.size(), 640u);
        // trigpos 4: post 320, so the firing sample stands in column 319.
        EXPECT_EQ(rows[319].t, 0);
        EXPECT_EQ(rows[318].t, -100);
        // Columns are 100 us apart and column 0 lies 319 samples before the trigger: -319 * 100 =
        // -31900.
        EXPECT_EQ(rows[0].t, -31900);
        EXPECT_EQ(rows[639].t, 32000);
        EXPECT_EQ(rows[318].code, 50);
        EXPECT_EQ(rows[319].code, 200);
        EXPECT_NEAR(rows[319].volts, 73 * 12.0 / 128, 1e-5);
    }
    EXPECT_FALSE(d.has("scope-0003.png"));
}

TEST(ScopeSave, KeptFrameIsTheOneOnScreen) {
    TempDir d;
    ScreenRig r;
    r.h.pc.save_dir = d.path();
    smode = 2;
    std::vector<uint8_t> rising(2048, 180);
    std::fill(rising.begin(), rising.begin() + 400, 60);
    r.unit.feed(rising);
    // The second capture never triggers; a key ends its search.
    r.ex.at(Exchanges::arm, 2, [&] { r.unit.feed({127}); });
    r.h.keys.add(' ', 5'000'000);
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_EQ(r.ex.count(Exchanges::arm), 2);

    expect_png_is_frame(d.file("scope-0001.png"), r.fb());
    auto rows = csv_rows(d.file("scope-0001.csv"));
    ASSERT_EQ(rows.size(), 640u);
    EXPECT_EQ(rows[318].code, 60) << "the first pass's samples, not the search's";
    EXPECT_EQ(rows[319].code, 180);
    // Each saved code must lie on the trace still shown: code 60 on row 194 - 30 = 164, code 180
    // on row 104.
    for (int x = 0; x < 640; ++x) ASSERT_TRUE(r.fb().get(x, 194 - rows[size_t(x)].code / 2)) << x;
}

TEST(ScopeSave, NothingWithoutATrace) {
    TempDir d;
    ScreenRig r;
    r.h.pc.save_dir = d.path();
    smode = 2;
    r.unit.feed({127});  // never triggers
    r.h.keys.add(' ', 1'000'000);
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_FALSE(d.has("scope-0001.png"));
    EXPECT_FALSE(d.has("scope-0001.csv"));
}

TEST(ScopeSave, AFailedSaveIsNotedAndTheScreenStillCloses) {
    TempDir d;
    ScreenRig r;
    // Nothing here creates this subdirectory, so the save fails, yet the visit must still return 0
    // and leave a note.
    r.h.pc.save_dir = d.file("removed-meanwhile");
    r.key_after_pass(2);
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_FALSE(r.fb().active());
    EXPECT_NE(r.h.pc.status.note.find("scope-0001.png"), std::string::npos) << r.h.pc.status.note;
}

}  // namespace
}  // namespace velkor::test

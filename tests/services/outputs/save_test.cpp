/*
 * Drives the scope screen on a simulated rig with a save directory set, then checks what the
 * closed scope left there. Each test feeds the unit samples, schedules the key that ends the
 * scope, calls run_scope and compares the PNG with the rig's framebuffer, the CSV rows with the
 * samples fed, or the run's report with the expected line. The directory must be set before
 * run_scope, and the files are read only after it returns. run_scope returns 0 even when a save
 * fails; the failure shows in the report's losses and in final_status.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "screens/scope_rig.h"
#include "services/run/run.h"
#include "support/pngread.h"
#include "support/smallfs.h"

namespace velkor::test {
namespace {

struct SavedRow {
    int col;
    long t;
    int code;
    double volts;
};

// A missing or different header gives no rows at all, and a line that does not parse into four
// values is dropped. Callers therefore check for 640 rows first, which catches both before they
// index into the result.
std::vector<SavedRow> csv_rows(const std::string& path) {
    auto lines = read_lines(path);
    std::vector<SavedRow> rows;
    if (lines.empty() || lines[0] != "column,time_us,code,volts") return rows;
    for (size_t k = 1; k < lines.size(); ++k) {
        SavedRow r;
        if (std::sscanf(lines[k].c_str(), "%d,%ld,%d,%lf", &r.col, &r.t, &r.code, &r.volts) == 4) rows.push_back(r);
    }
    return rows;
}

// The ASSERTs return from this helper only: after a mismatch the calling test is marked failed but
// runs on. The size is checked before the pixels so that the loops stay inside the image.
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
    r.h.session.outputs.save_dir = d.path();
    std::vector<uint8_t> codes(641);
    // The cast wraps at 256, so the codes form a repeating ramp in which neighbouring samples
    // always differ; a shift by one column would show. Sample 1 is 3, which column 0 must give as
    // (3 - 127) x 2.4 / 128 = -2.325 V.
    for (int n = 0; n < 641; ++n) codes[size_t(n)] = uint8_t(n * 3);
    feed(r.unit, codes);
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
        EXPECT_NEAR(rows[size_t(x)].volts, (codes[size_t(x + 1)] - 127) * 2.4 / 128, 1e-5);
    }
    EXPECT_EQ(r.h.session.report.note(), "");
}

TEST(ScopeSave, TriggeredTimeCountsFromTheTriggerAndNumbersGoOn) {
    TempDir d;
    // Both runs share one directory, each with a new rig, so the second has to find number 1 taken
    // and go on with scope-0002.
    for (int run = 1; run <= 2; ++run) {
        ScreenRig r;
        r.h.session.outputs.save_dir = d.path();
        smode = 1;
        r.unit.set_range(plat::RangeSwitch::V12);
        std::vector<uint8_t> codes(2048, 200);
        std::fill(codes.begin(), codes.begin() + 400, 50);  // rises through 127 at sample 400
        feed(r.unit, codes);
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
        // 100 us a column, counted from column 319: (0 - 319) x 100 = -31900 at the left edge and
        // (639 - 319) x 100 = 32000 at the right.
        EXPECT_EQ(rows[0].t, -31900);
        EXPECT_EQ(rows[639].t, 32000);
        EXPECT_EQ(rows[318].code, 50);
        EXPECT_EQ(rows[319].code, 200);
        // 200 - 127 = 73 steps above the middle, on the 12 V range set above: 73 x 12 / 128 =
        // 6.84375 V.
        EXPECT_NEAR(rows[319].volts, 73 * 12.0 / 128, 1e-5);

        // The note names the frame's files: each of them is there.
        const std::string note = r.h.session.report.alert();
        EXPECT_EQ(note, "saved " + d.path() + "/" + name + " (.png .csv .sr)");
        const size_t open = note.find(" (");
        ASSERT_NE(open, std::string::npos) << note;
        // Skips the six characters of "saved " and stops before " (", which leaves the path
        // without an extension. The next line takes what stands between the brackets: the 3
        // subtracted are the space and the two brackets.
        const std::string base = note.substr(6, open - 6);
        std::istringstream exts(note.substr(open + 2, note.size() - open - 3));
        int named = 0;
        for (std::string ext; exts >> ext; ++named) EXPECT_TRUE(std::filesystem::exists(base + ext)) << base + ext;
        EXPECT_EQ(named, 3);
        EXPECT_TRUE(r.h.session.report.notices().empty()) << "a save is not said again at the end";
    }
    EXPECT_FALSE(d.has("scope-0003.png"));
}

TEST(ScopeSave, KeptFrameIsTheOneOnScreen) {
    TempDir d;
    ScreenRig r;
    r.h.session.outputs.save_dir = d.path();
    smode = 2;
    std::vector<uint8_t> rising(2048, 180);
    std::fill(rising.begin(), rising.begin() + 400, 60);
    feed(r.unit, rising);
    // The second capture never triggers; a key ends its search.
    r.ex.at(Exchanges::arm, 2, [&] { feed(r.unit, {127}); });
    r.h.keys.add(' ', 5'000'000);
    EXPECT_EQ(r.run_scope(), 0);
    // The second capture had been armed when the key came, so its samples could have replaced
    // those of the frame still on screen.
    EXPECT_EQ(r.ex.count(Exchanges::arm), 2);

    expect_png_is_frame(d.file("scope-0001.png"), r.fb());
    auto rows = csv_rows(d.file("scope-0001.csv"));
    ASSERT_EQ(rows.size(), 640u);
    EXPECT_EQ(rows[318].code, 60) << "the first pass's samples, not the search's";
    EXPECT_EQ(rows[319].code, 180);
    // The trace must be lit where the saved code puts it: code 60 at row 194 - 30 = 164, code 180
    // at row 104. The division drops the remainder, so two neighbouring codes can share a row.
    for (int x = 0; x < 640; ++x) ASSERT_TRUE(r.fb().get(x, 194 - rows[size_t(x)].code / 2)) << x;
}

TEST(ScopeSave, NothingWithoutATrace) {
    TempDir d;
    ScreenRig r;
    r.h.session.outputs.save_dir = d.path();
    smode = 2;
    feed(r.unit, {127});  // never triggers
    r.h.keys.add(' ', 1'000'000);
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_FALSE(d.has("scope-0001.png"));
    EXPECT_FALSE(d.has("scope-0001.csv"));
}

// Where a save can fail, made as a person's disk makes it.
enum class Spoil { Removed, Full, PngFitsCsvDoesNot, SessionDoesNotFit, ReadOnly };

struct FailCase {
    const char* name;
    Spoil spoil;
    const char* failing;  // the file whose write fails
};

// The directory of one case, spoiled; empty with why set when this machine
// cannot make it.
struct SpoiledDir {
    // Only one of these two is made for a case. It is owned here, so the SpoiledDir has to outlive
    // the run and the checks on its files.
    std::unique_ptr<SmallFs> fs;
    std::unique_ptr<TempDir> tmp;
    std::string dir, why;
    int error = 0;

    explicit SpoiledDir(Spoil s) {
        if (s == Spoil::Removed) {
            tmp = std::make_unique<TempDir>();
            // A path inside the temporary directory that is never created, so opening a file under
            // it gives ENOENT.
            dir = tmp->file("removed-meanwhile");
            error = ENOENT;
            return;
        }
        // Root is not held back by permission bits, so mode 0500 works only for other users. Root
        // goes on to the small file system below, remounted read-only, where the error is EROFS
        // instead of EACCES.
        if (s == Spoil::ReadOnly && geteuid() != 0) {
            tmp = std::make_unique<TempDir>();
            dir = tmp->path();
            chmod(dir.c_str(), 0500);
            error = EACCES;
            return;
        }
        fs = std::make_unique<SmallFs>();
        if (!fs->mounted()) {
            why = fs->why_not();
            return;
        }
        dir = fs->path();
        error = s == Spoil::ReadOnly ? EROFS : ENOSPC;
        if (s == Spoil::Full) fs->fill(0);
        // This frame's PNG takes one page, its CSV four.
        if (s == Spoil::PngFitsCsvDoesNot) fs->fill(1);
        // Five pages take the PNG's one and the CSV's four, and leave none for the session file.
        if (s == Spoil::SessionDoesNotFit) fs->fill(5);
        if (s == Spoil::ReadOnly && !fs->make_read_only()) why = "cannot remount the tmpfs read-only";
    }
};

class FailedSave : public testing::TestWithParam<std::tuple<FailCase, bool>> {};

// A save that fails leaves none of the frame's files and names the file and
// the reason; where no status line shows below the text screen (a terminal
// of 25 rows), the line is on the text screen after the scope closes, then
// "press any key" and a key wait; in every case it is a loss of the run.
TEST_P(FailedSave, LeavesNoFileAndSaysWhy) {
    const auto& [c, status_line] = GetParam();
    SpoiledDir place(c.spoil);
    if (!place.why.empty()) GTEST_SKIP() << place.why;
    ScreenRig r;
    r.h.keys.set_status_on_text(status_line);
    r.h.session.outputs.save_dir = place.dir;
    r.key_after_pass(2);
    // The first key ends the scope; this one is there for a key wait afterwards. Whether it is
    // still pending at the end tells if such a wait took place.
    r.h.keys.add(' ', 30'000'000);  // long after the scope closed
    EXPECT_EQ(r.run_scope(), 0);
    EXPECT_FALSE(r.fb().active());

    const std::string line =
        "could not save the frame: " + place.dir + "/scope-0001" + c.failing + ": " + std::strerror(place.error);
    // Exactly one loss: the files after the failing one must not add lines of their own.
    EXPECT_EQ(r.h.session.report.losses(), std::vector<std::string>{line});
    EXPECT_EQ(r.h.session.report.alert(), line);
    EXPECT_EQ(r.h.session.report.final_status(0), 1);
    for (const char* ext : {".png", ".csv", ".sr"})
        EXPECT_FALSE(std::filesystem::exists(place.dir + "/scope-0001" + ext)) << ext;

    if (status_line) {
        EXPECT_EQ(r.h.keys.pending(), 1u) << "no key wait: the status line says it";
        EXPECT_EQ(r.h.screen().find_first_not_of('\n'), std::string::npos) << r.h.screen();
    } else {
        EXPECT_EQ(r.h.keys.pending(), 0u) << "the key wait took the key";
        std::string shown;
        int row = 0;
        // The line holds a path and may run over several rows, so rows are joined until they cover
        // its length, three at most. The loop leaves row at the first one after the message, where
        // the prompt must stand. With rows of 80 characters, a line of 100 takes rows 0 and 1 and
        // the prompt is on row 2.
        for (; row < 3 && shown.size() < line.size(); ++row) shown += r.h.row(row);
        EXPECT_EQ(shown.substr(0, line.size()), line) << r.h.screen();
        EXPECT_EQ(r.h.line(row), "press any key") << r.h.screen();
    }
}

// Five ways to fail, each with and without a status line on the text screen: ten tests, with names
// such as FullDisk_StatusLine and FullDisk_25Rows.
INSTANTIATE_TEST_SUITE_P(
    Save, FailedSave,
    testing::Combine(testing::Values(FailCase{"DirectoryRemoved", Spoil::Removed, ".png"},
                                     FailCase{"FullDisk", Spoil::Full, ".png"},
                                     FailCase{"RoomForThePngOnly", Spoil::PngFitsCsvDoesNot, ".csv"},
                                     FailCase{"RoomForPngAndCsvOnly", Spoil::SessionDoesNotFit, ".sr"},
                                     FailCase{"MadeReadOnly", Spoil::ReadOnly, ".png"}),
                     testing::Bool()),
    [](const auto& i) {
        return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "_StatusLine" : "_25Rows");
    });

// Room for the frame's three files but not for its row of measurements: the
// frame stays, the row is a loss of the run.
TEST(ScopeSave, ARowThatCannotBeAddedIsALossAndTheFrameStays) {
    SmallFs fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.why_not();
    fs.fill(6);  // PNG one page, CSV four, session file one
    ScreenRig r;
    r.h.session.outputs.save_dir = fs.path();
    r.key_after_pass(2);
    EXPECT_EQ(r.run_scope(), 0);
    for (const char* ext : {".png", ".csv", ".sr"})
        EXPECT_TRUE(std::filesystem::exists(fs.file(std::string("scope-0001") + ext))) << ext;
    // The row goes to measurements.csv, apart from the frame's own three files, which is why its
    // failure has its own wording and does not take the frame away.
    const std::string line =
        "could not add the frame's measurements: " + fs.file("measurements.csv") + ": " + std::strerror(ENOSPC);
    EXPECT_EQ(r.h.session.report.losses(), std::vector<std::string>{line});
    EXPECT_EQ(r.h.session.report.final_status(0), 1);
}

}  // namespace
}  // namespace velkor::test

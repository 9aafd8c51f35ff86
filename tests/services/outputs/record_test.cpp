#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "screens/scope_rig.h"
#include "services/outputs/framedir.h"
#include "services/outputs/record.h"
#include "services/run/run.h"
#include "support/pngread.h"
#include "support/smallfs.h"

namespace velkor::test {
namespace {

std::string frame(int n, const char* ext) { return plat::FrameDir::name(n) + ext; }

// NORM on a 100 Hz square, every pass to the recorder given,
// until a key after the given pass.
void record_square(ScreenRig& r, plat::Recorder& rec, int passes) {
    r.h.session.outputs.recorder = &rec;
    smode = 2;
    plat::SignalSpec s;
    s.kind = plat::Wave::Square;
    s.freq_hz = 100;
    r.unit.set_signal(s);
    r.key_after_pass(passes);
    EXPECT_EQ(r.run_scope(), 0);
}

// NORM on a square wave: every pass is kept, numbered on after the frames
// already there, until --record-max; then a note, and the screen goes on.
TEST(Record, EveryPassUntilTheMostAskedThenANote) {
    TempDir d;
    std::fclose(std::fopen(d.file("scope-0001.csv").c_str(), "w"));  // someone's: number 1 is taken
    ScreenRig r;
    plat::Recorder rec(d.path(), 3, plat::linked_formats());
    record_square(r, rec, 6);
    EXPECT_EQ(r.ex.count(Exchanges::arm), 6) << "the screen went on after the recording stopped";

    for (int n = 2; n <= 4; ++n)
        for (const char* ext : {".png", ".csv", ".sr"}) EXPECT_TRUE(d.has(frame(n, ext))) << frame(n, ext);
    EXPECT_FALSE(d.has(frame(1, ".png")));
    EXPECT_FALSE(d.has(frame(5, ".png")));
    auto rows = read_lines(d.file("measurements.csv"));
    ASSERT_EQ(rows.size(), 4u);
    for (size_t k = 1; k <= 3; ++k) EXPECT_EQ(rows[k].rfind(std::to_string(k + 1) + ",", 0), 0u) << rows[k];
    EXPECT_EQ(r.h.session.report.alert(), "recording stopped: 3 frames, as --record-max asks");
    EXPECT_TRUE(r.h.session.report.losses().empty()) << "stopping at the most asked loses nothing";
    EXPECT_EQ(r.h.session.report.final_status(0), 0);
}

struct NumberedOn {
    const char* name;
    std::vector<int> there;  // frames in the directory before the run (their PNG only)
    std::vector<int> kept;   // what the recording adds
    const char* said;        // the note it ends with; DIR stands for the directory's name
    bool lost;
};
void PrintTo(const NumberedOn& c, std::ostream* os) { *os << c.name; }

class RecordNumbers : public testing::TestWithParam<NumberedOn> {};

// The frames go on after the highest number there, never into a gap, so
// that their names sort in the order they were taken, past scope-9999 too;
// at the last number the recording stops, and the frames it could not keep
// are a loss.
TEST_P(RecordNumbers, OnAfterTheHighestUpToTheLast) {
    const NumberedOn& c = GetParam();
    TempDir d;
    for (int n : c.there) std::fclose(std::fopen(d.file(frame(n, ".png")).c_str(), "w"));
    ScreenRig r;
    plat::Recorder rec(d.path(), 3, plat::linked_formats());
    record_square(r, rec, 4);
    for (int n : c.kept)
        for (const char* ext : {".png", ".csv", ".sr"}) EXPECT_TRUE(d.has(frame(n, ext))) << frame(n, ext);
    EXPECT_EQ(rec.recorded(), long(c.kept.size()));
    std::string said = c.said;
    if (size_t at = said.find("DIR"); at != std::string::npos) said.replace(at, 3, d.path());
    EXPECT_EQ(r.h.session.report.alert(), said);
    EXPECT_EQ(r.h.session.report.losses().empty(), !c.lost);
}

INSTANTIATE_TEST_SUITE_P(
    Record, RecordNumbers,
    testing::Values(NumberedOn{"PastAGap", {1, 5}, {6, 7, 8}, "recording stopped: 3 frames, as --record-max asks", false},
                    NumberedOn{"OnPastFourDigits", {9998}, {9999, 10000, 10001},
                               "recording stopped: 3 frames, as --record-max asks", false},
                    NumberedOn{"OnPastFiveDigits", {99999}, {100000, 100001, 100002},
                               "recording stopped: 3 frames, as --record-max asks", false},
                    NumberedOn{"UpToTheLast",
                               {999'999'998},
                               {999'999'999},
                               "recording stopped: could not save the frame: no frame number left in DIR "
                               "(scope-e999999999 is the last)",
                               true}),
    [](const auto& i) { return std::string(i.param.name); });

// Every alert the status line was given, in order.
class Alerts : public plat::HeadlessPresenter {
public:
    void present(const plat::Pc& pc, const plat::Run& run) override {
        HeadlessPresenter::present(pc, run);
        const std::string& a = run.report.alert();
        if (!a.empty() && (said.empty() || said.back() != a)) said.push_back(a);
    }
    std::vector<std::string> said;
};

// Each recorded frame named with its files and the count so far, the count
// agreeing in number with itself.
TEST(Record, EachFrameNamedWithTheCountSoFar) {
    for (long most : {1, 2}) {
        TempDir d;
        ScreenRig r;
        Alerts alerts;
        r.h.session.presenter = &alerts;
        plat::Recorder rec(d.path(), most, plat::linked_formats());
        r.h.session.outputs.recorder = &rec;
        r.key_after_pass(3);
        EXPECT_EQ(r.run_scope(), 0);
        std::vector<std::string> want;
        if (most == 2) want.push_back("recorded " + d.path() + "/scope-0001 (.png .csv .sr), 1 frame so far");
        want.push_back(most == 1 ? "recording stopped: 1 frame, as --record-max asks"
                                 : "recording stopped: 2 frames, as --record-max asks");
        EXPECT_EQ(alerts.said, want);
        for (int n = 1; n <= most; ++n)
            for (const char* ext : {".png", ".csv", ".sr"}) EXPECT_TRUE(d.has(frame(n, ext))) << frame(n, ext);
        EXPECT_EQ(r.h.session.report.notices(), std::vector<std::string>{want.back()}) << "only the stop at the end";
    }
}

// A file system short of room stops the recording before it fills: a loss.
TEST(Record, LowOnSpaceStopsWithANoteAndIsALoss) {
    SmallFs fs(1024);
    if (!fs.mounted()) GTEST_SKIP() << fs.why_not();
    ScreenRig r;
    plat::Recorder rec(fs.path(), 1000, plat::linked_formats());
    r.h.session.outputs.recorder = &rec;
    r.key_after_pass(3);
    EXPECT_EQ(r.run_scope(), 0);
    const std::string line = "recording stopped: " + fs.path() + ": less than 64 MB free";
    EXPECT_EQ(r.h.session.report.losses(), std::vector<std::string>{line});
    EXPECT_EQ(r.h.session.report.alert(), line);
    EXPECT_EQ(r.h.session.report.final_status(0), 1);
    EXPECT_FALSE(std::filesystem::exists(fs.file(frame(1, ".png"))));
}

}  // namespace
}  // namespace velkor::test

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "keyboard/keywords.h"
#include "screens/scope_rig.h"
#include "services/outputs/dvmwatch.h"
#include "services/outputs/linelog.h"
#include "services/run/run.h"
#include "support/pngread.h"
#include "support/readouts.h"
#include "support/referee.h"
#include "support/signals.h"
#include "support/smallfs.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

namespace key = plat::key;
using plat::RangeSwitch;
using plat::SignalSpec;
using plat::Wave;

struct LogLine {
    std::string time;
    double elapsed = 0, range = 0, volts = 0;
    int code = -1;
};

// Every line after the header, or a failure naming the first bad one.
testing::AssertionResult read_log(const std::string& path, std::vector<LogLine>& out) {
    auto lines = read_lines(path);
    if (lines.empty() || lines[0] != "time,elapsed_s,range_v,code,volts")
        return testing::AssertionFailure() << "header: " << (lines.empty() ? "(none)" : lines[0]);
    for (size_t k = 1; k < lines.size(); ++k) {
        LogLine l;
        char time[40] = {};
        int used = 0;
        if (std::sscanf(lines[k].c_str(), "%39[^,],%lf,%lf,%d,%lf%n", time, &l.elapsed, &l.range, &l.code, &l.volts,
                        &used) != 5 ||
            size_t(used) != lines[k].size())
            return testing::AssertionFailure() << "line " << k << ": " << lines[k];
        l.time = time;
        out.push_back(l);
    }
    return testing::AssertionSuccess();
}

// A voltmeter visit with the log on: ESC at esc_us of the PC's time.
struct LoggedRig {
    ScreenRig r;
    plat::LineLog log;
    explicit LoggedRig(const std::string& path) {
        std::string error;
        EXPECT_TRUE(log.open(path, plat::dvm_log_header, error)) << error;
        r.h.session.outputs.dvm_log = &log;
    }
    void run(uint64_t esc_us) {
        r.h.keys.add(key::Esc, esc_us);
        r.h.call([] { dvm(); });
    }
};

struct DcCase {
    const char* name;
    double volts;
    RangeSwitch range;
};

class DvmLogDc : public testing::TestWithParam<DcCase> {};

// A steady input: every line the same code, the screen's volts to one more
// digit, the range's full scale, the time since the screen opened.
TEST_P(DvmLogDc, EveryLineIsTheScreensReading) {
    const DcCase& c = GetParam();
    TempDir d;
    LoggedRig g(d.file("dvm.csv"));
    g.r.unit.set_signal(dc(c.volts));
    g.r.unit.set_range(c.range);
    g.run(3'000'000);

    std::vector<LogLine> log;
    ASSERT_TRUE(read_log(d.file("dvm.csv"), log));
    ASSERT_GE(log.size(), 10u);
    // What the screen shows last: "Range  2.40  A/D reading bf  Voltage   1.20".
    unsigned code = 0;
    double range = 0, shown = 0;
    ASSERT_EQ(std::sscanf(g.r.h.line(3).c_str(), "Range %lf  A/D reading %x  Voltage %lf", &range, &code, &shown), 3)
        << g.r.h.line(3);
    double step = plat::full_scale(c.range) / 128;
    for (size_t k = 0; k < log.size(); ++k) {
        EXPECT_EQ(log[k].code, int(code)) << k;
        EXPECT_DOUBLE_EQ(log[k].range, range) << k;
        EXPECT_NEAR(log[k].volts, (int(code) - 127) * step, 0.0005) << k;
        EXPECT_NEAR(log[k].volts, shown, 0.005) << "the screen's two decimals, the log's three: " << k;
        if (k > 0) {
            EXPECT_GE(log[k].elapsed - log[k - 1].elapsed, 0.2005) << "a pass is at least 201 ms";
        }
    }
    EXPECT_GT(log[0].elapsed, 0.2);
    EXPECT_LT(log[0].elapsed, 0.3) << "from the screen's opening to its first reading";
}

INSTANTIATE_TEST_SUITE_P(Dvm, DvmLogDc,
                         testing::Values(DcCase{"Exact1V2", 1.2, RangeSwitch::V2_4},
                                         DcCase{"Rounded0V8", 0.8, RangeSwitch::V2_4},
                                         DcCase{"Minus3VOn6V", -3.0, RangeSwitch::V6},
                                         DcCase{"Plus9VOn12V", 9.0, RangeSwitch::V12}),
                         [](const auto& i) { return std::string(i.param.name); });

// A slow sine over 20 s of the PC's time: the log's extremes are the
// generator's to one step, and gnuplot's stats of the log are the live
// statistics the status line showed at the close.
TEST(DvmLog, SlowSineAgreesWithTheGeneratorAndGnuplot) {
    TempDir d;
    LoggedRig g(d.file("dvm.csv"));
    SignalSpec s;
    s.kind = Wave::Sine;
    s.freq_hz = 0.1;
    s.amp_v = 2.0;
    g.r.unit.set_signal(s);
    g.run(20'000'000);

    std::vector<LogLine> log;
    ASSERT_TRUE(read_log(d.file("dvm.csv"), log));
    ASSERT_GE(log.size(), 90u);
    double lo = 1e9, hi = -1e9;
    for (const LogLine& l : log) {
        lo = std::min(lo, l.volts);
        hi = std::max(hi, l.volts);
    }
    const double step = 2.4 / 128;
    EXPECT_NEAR(lo, -2.0, step);
    EXPECT_NEAR(hi, 2.0, step);

    long n = 0;
    double smin = 0, smax = 0, smean = 0;
    const std::string& readout = g.r.h.session.status.readout;
    const size_t stats = readout.find(" | n ");
    const std::string shown = stats == std::string::npos ? readout : readout.substr(stats + 3);
    ASSERT_EQ(std::sscanf(shown.c_str(), "n %ld  min %lf V  max %lf V  mean %lf V", &n, &smin, &smax, &smean), 4)
        << readout;
    Stats st;
    ASSERT_TRUE(gnuplot_stats(d.file("dvm.csv"), 5, st)) << st.said;
    EXPECT_EQ(n, st.records);
    EXPECT_EQ(size_t(n), log.size());
    EXPECT_NEAR(smin, st.min, 1e-9);
    EXPECT_NEAR(smax, st.max, 1e-9);
    // Both from three decimals: the log's readings, the line's mean.
    EXPECT_NEAR(smean, st.mean, 0.001);
}

// A log is data: a second run adds to it, the header stays the only one.
TEST(DvmLog, AppendsAcrossRunsAndNeverTruncates) {
    TempDir d;
    std::vector<LogLine> first, both;
    {
        LoggedRig g(d.file("dvm.csv"));
        g.r.unit.set_signal(dc(0.5));
        g.run(2'000'000);
    }
    ASSERT_TRUE(read_log(d.file("dvm.csv"), first));
    ASSERT_FALSE(first.empty());
    auto before = read_lines(d.file("dvm.csv"));
    {
        LoggedRig g(d.file("dvm.csv"));
        g.r.unit.set_signal(dc(-0.5));
        g.run(2'000'000);
    }
    auto after = read_lines(d.file("dvm.csv"));
    ASSERT_TRUE(read_log(d.file("dvm.csv"), both)) << "one header only";
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + long(before.size())), before);
    EXPECT_LT(both.back().volts, 0) << "the second run's readings follow";
}

// Three visits to the voltmeter, opened from the menu long after the start
// (seven seconds, half a minute, an hour): each visit's elapsed_s counts from
// its own opening, and so do the live statistics.
TEST(DvmLog, ElapsedCountsFromEachOpeningOfTheScreen) {
    WorkDir w;
    Harness h;
    Readouts screens;
    h.session.presenter = &screens;
    plat::LineLog log;
    std::string error;
    ASSERT_TRUE(log.open(w.file("dvm.csv"), plat::dvm_log_header, error)) << error;
    h.session.outputs.dvm_log = &log;
    const uint64_t opened[] = {7'000'000, 25'500'000, 3'600'000'000};
    const uint64_t visit = 3'000'000;
    for (uint64_t at : opened) {
        screens.add(key::F1, at);
        screens.add(key::Esc, at + visit);
    }
    screens.add(key::F10, opened[2] + visit + 1'000'000);
    screens.set_time_limit(opened[2] + 2 * visit);
    EXPECT_EQ(h.run(), 0);

    std::vector<LogLine> lines;
    ASSERT_TRUE(read_log(w.file("dvm.csv"), lines));
    std::vector<std::vector<LogLine>> visits;
    for (size_t k = 0; k < lines.size(); ++k)
        if (k == 0 || lines[k].elapsed < lines[k - 1].elapsed) visits.emplace_back(1, lines[k]);
        else visits.back().push_back(lines[k]);
    ASSERT_EQ(visits.size(), 3u);
    for (const auto& v : visits) {
        ASSERT_GE(v.size(), 10u);
        EXPECT_GT(v.front().elapsed, 0.2);
        EXPECT_LT(v.front().elapsed, 0.3) << "from the screen's opening to its first reading";
        EXPECT_LE(v.back().elapsed, visit / 1e6 + 0.3);
    }
    // The statistics start again with each visit: n 1 three times.
    EXPECT_EQ(std::count_if(screens.shown.begin(), screens.shown.end(),
                            [](const std::string& s) { return s.find("n 1  min") != std::string::npos; }),
              3)
        << testing::PrintToString(screens.shown);
}

// Where the log cannot be written, the voltmeter goes on; the reason is on
// the status line, or (25 rows: no status line) on the text screen as the
// screen closes, then "press any key"; and the run has lost output.
class DvmLogLost : public testing::TestWithParam<bool> {};

class Screens : public plat::HeadlessPresenter {
public:
    void present(const plat::Pc& pc, const plat::Run& run) override {
        HeadlessPresenter::present(pc, run);
        std::string s;
        for (int r = 0; r < 3; ++r) s += pc.text.row(r);
        shown.push_back(s);
    }
    std::vector<std::string> shown;
};

TEST_P(DvmLogLost, FullDiskIsToldAndTheScreenGoesOn) {
    const bool status_line = GetParam();
    SmallFs fs;
    if (!fs.mounted()) GTEST_SKIP() << fs.why_not();
    WorkDir w;  // with its VELKOR.CFG: the menu comes up at once
    Harness h;
    Screens screens;
    screens.set_status_on_text(status_line);
    h.session.presenter = &screens;
    plat::LineLog log;
    std::string error;
    ASSERT_TRUE(log.open(fs.file("dvm.csv"), plat::dvm_log_header, error)) << error;
    h.session.outputs.dvm_log = &log;
    fs.fill(0);  // the log's first page has room for some 70 lines, then none is left
    screens.add(key::F1, 0);
    screens.add(key::Esc, 30'000'000);
    if (!status_line) screens.add(' ', 31'000'000);
    screens.add(key::F10, 32'000'000);
    EXPECT_EQ(h.run(), 0);

    const std::string line = "dvm log: " + fs.file("dvm.csv") + ": " + std::strerror(ENOSPC);
    EXPECT_EQ(h.session.report.losses(), std::vector<std::string>{line});
    EXPECT_EQ(h.session.report.final_status(0), 1);
    EXPECT_EQ(h.session.report.alert(), line);
    // Whole lines only: the one that found the disk full is not left half written.
    std::vector<LogLine> kept;
    EXPECT_TRUE(read_log(fs.file("dvm.csv"), kept));
    std::ifstream in(fs.file("dvm.csv"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_LE(bytes.size(), size_t(SmallFs::page));
    EXPECT_GT(kept.size(), 10u);
    EXPECT_GT(h.session.outputs.dvm.n, long(kept.size()) + 10) << "the voltmeter went on";
    bool told = false;
    for (const std::string& s : screens.shown)
        told = told || (s.rfind(line, 0) == 0 && s.find("press any key") != std::string::npos);
    EXPECT_EQ(told, !status_line);
    EXPECT_EQ(screens.pending(), 0u) << "every key was taken: the wait took its own";
}

INSTANTIATE_TEST_SUITE_P(Dvm, DvmLogLost, testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "StatusLine" : "Rows25"); });

}  // namespace
}  // namespace velkor::test

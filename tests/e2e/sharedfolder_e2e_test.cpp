// Several runs of the real binary saving into one folder at once, a folder
// named by a link to nothing, and a recording that goes on past scope-9999:
// every frame lands whole under its own number, measurements.csv has one
// header, and the names sort in the order the frames were taken.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

namespace fs = std::filesystem;

std::string four(int n) {
    char s[32];
    std::snprintf(s, sizeof s, "scope-%04d", n);
    return s;
}

// The runs, all started at once in the current directory with no display
// and no standard input; each one's exit status, its stderr in errN. The
// bound is for a run that never ends, far beyond what a loaded machine takes.
std::vector<int> at_once(const std::vector<std::string>& args) {
    std::string script;
    for (size_t k = 0; k < args.size(); ++k) {
        const std::string n = std::to_string(k);
        script += "{ timeout 900 " VELKOR_BINARY " --display none " + args[k] + " 0<&- >out" + n + " 2>err" + n +
                  "; echo $? >status" + n + "; } &\n";
    }
    script += "wait\n";
    EXPECT_EQ(run_shell(script).status, 0);
    std::vector<int> status;
    for (size_t k = 0; k < args.size(); ++k) {
        std::string s = slurp("status" + std::to_string(k));
        status.push_back(s.empty() ? -1 : std::stoi(s));
    }
    return status;
}

std::vector<std::string> shared_names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string keys_repeated(const std::string& keys, int times, const std::string& end) {
    std::string s;
    for (int i = 0; i < times; ++i) s += keys + " ";
    return "'" + s + end + "'";
}

struct Crowd {
    const char* name;
    int savers;    // runs of --save, each saving `saves` frames
    int saves;
    int recorders; // runs of --record, each keeping `saves` frames
};
void PrintTo(const Crowd& c, std::ostream* os) { *os << c.name; }

class SharedFolder : public testing::TestWithParam<Crowd> {};

// Whatever the runs' timing, each frame is whole under a number of its own,
// numbers 1 to the total each once, nothing hidden left, every run status 0,
// and measurements.csv one header and a row per frame.
TEST_P(SharedFolder, EveryFrameLandsOnceUnderItsOwnNumber) {
    const Crowd& c = GetParam();
    WorkDir w;
    std::vector<std::string> runs;
    for (int k = 0; k < c.savers; ++k) runs.push_back("--save shared --keys " + keys_repeated("F7 Esc", c.saves, "F10"));
    for (int k = 0; k < c.recorders; ++k)
        runs.push_back("--record shared --record-max " + std::to_string(c.saves) +
                       " --keys 'F7 timeout=900 wait-for=\"recording stopped\" Esc F10'");
    std::vector<int> status = at_once(runs);
    for (size_t k = 0; k < runs.size(); ++k) {
        EXPECT_EQ(status[k], 0) << runs[k] << ": " << slurp("err" + std::to_string(k));
        if (k < size_t(c.savers)) {
            EXPECT_EQ(slurp("err" + std::to_string(k)), "") << runs[k];
        }
    }
    const int total = (c.savers + c.recorders) * c.saves;
    std::vector<std::string> expected{"measurements.csv"};
    for (int n = 1; n <= total; ++n)
        for (const char* ext : {".csv", ".png", ".sr"}) expected.push_back(four(n) + ext);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shared_names("shared"), expected);
    for (int n = 1; n <= total; ++n)
        ASSERT_EQ(lines(slurp("shared/" + four(n) + ".csv")).size(), 641u) << four(n) << " whole";

    std::vector<std::string> rows = lines(slurp("shared/measurements.csv"));
    ASSERT_EQ(rows.size(), size_t(total) + 1);
    EXPECT_EQ(rows[0], "frame,time,period_us,range_v,min_v,max_v,vpp_v,mean_v,rms_v,freq_hz");
    std::set<int> frames;
    for (size_t k = 1; k < rows.size(); ++k) {
        EXPECT_NE(rows[k], rows[0]) << "the header again at row " << k;
        frames.insert(std::atoi(rows[k].c_str()));
    }
    EXPECT_EQ(frames.size(), size_t(total));
    EXPECT_EQ(*frames.begin(), 1);
    EXPECT_EQ(*frames.rbegin(), total);
}

INSTANTIATE_TEST_SUITE_P(SharedFolder, SharedFolder,
                         testing::Values(Crowd{"FourSavingRuns", 4, 150, 0}, Crowd{"EightSavingRuns", 8, 60, 0},
                                         Crowd{"SavingAndRecordingRuns", 2, 100, 2}),
                         [](const auto& i) { return std::string(i.param.name); });

// Two recordings that start together create measurements.csv in the same
// moment, again and again: its header is there once, first.
TEST(SharedFolder, TwoRecordingsWriteTheHeaderOnce) {
    WorkDir w;
    const std::string rec = "--record-max 3 --keys 'F7 timeout=900 wait-for=\"recording stopped\" Esc F10'";
    for (int round = 0; round < 12; ++round) {
        const std::string dir = "rec" + std::to_string(round);
        std::vector<int> status = at_once({"--record " + dir + " " + rec, "--record " + dir + " " + rec});
        EXPECT_EQ(status, (std::vector<int>{0, 0})) << slurp("err0") << slurp("err1");
        std::vector<std::string> rows = lines(slurp(dir + "/measurements.csv"));
        ASSERT_EQ(rows.size(), 7u) << dir;
        EXPECT_EQ(std::count(rows.begin(), rows.end(), rows[0]), 1) << dir;
        EXPECT_EQ(rows[0].rfind("frame,time,", 0), 0u) << dir;
    }
}

struct Dangling {
    const char* name;
    const char* option;
    const char* keys;  // a run that keeps one frame
};
void PrintTo(const Dangling& c, std::ostream* os) { *os << c.name; }

class DanglingLink : public testing::TestWithParam<Dangling> {};

// A folder named by a link to nothing is refused at start, in one line with
// status 2, and nothing is made where the link points; a link to a folder
// is followed.
TEST_P(DanglingLink, IsRefusedAtStart) {
    const Dangling& c = GetParam();
    WorkDir w;
    ASSERT_EQ(symlink("nonexist", "dangling"), 0);
    std::vector<int> status = at_once({std::string(c.option) + " dangling --keys 'F7 wait=1 Esc F10'"});
    EXPECT_EQ(status[0], 2);
    // With no display every line carries the time first.
    EXPECT_THAT(slurp("err0"), testing::MatchesRegex("[-0-9T:.+]+ velkor: " + std::string(c.option) +
                                                      " dangling: a symbolic link to nonexist, which does not exist\n"));
    EXPECT_FALSE(fs::exists(fs::symlink_status("nonexist")));

    ASSERT_EQ(mkdir("there", 0777), 0);
    ASSERT_EQ(symlink("there", "linked"), 0);
    status = at_once({std::string(c.option) + " linked " + c.keys});
    EXPECT_EQ(status[0], 0) << slurp("err0");
    EXPECT_TRUE(fs::exists("there/scope-0001.png"));
}

INSTANTIATE_TEST_SUITE_P(SaveDir, DanglingLink,
                         testing::Values(Dangling{"Save", "--save", "--keys 'F7 wait=1 Esc F10'"},
                                         Dangling{"Record", "--record",
                                                  "--record-max 1 --keys 'F7 timeout=900 wait-for=\"recording "
                                                  "stopped\" Esc F10'"}),
                         [](const auto& i) { return std::string(i.param.name); });

// A recording started where the last frame is scope-9998 goes on past
// scope-9999; ls, in any locale, and a shell's glob list the frames in the
// order they were taken.
TEST(LongRecording, GoesOnPastScope9999InNamesThatSort) {
    WorkDir w;
    ASSERT_EQ(mkdir("rec", 0777), 0);
    for (const char* ext : {".png", ".csv", ".sr"}) std::ofstream(std::string("rec/scope-9998") + ext) << "earlier\n";
    std::vector<int> status =
        at_once({"--record rec --record-max 5 --keys 'F7 timeout=900 wait-for=\"recording stopped\" Esc F10'"});
    EXPECT_EQ(status[0], 0) << slurp("err0");
    const std::vector<std::string> in_order{"rec/scope-9998.png",  "rec/scope-9999.png",  "rec/scope-a10000.png",
                                            "rec/scope-a10001.png", "rec/scope-a10002.png", "rec/scope-a10003.png"};
    EXPECT_EQ(lines(run_shell("for f in rec/scope-*.png; do echo \"$f\"; done").out), in_order);
    std::vector<std::string> locales{"C", "C.UTF-8"};
    for (const std::string& l : lines(run_shell("locale -a").out))
        if (l.find("utf8") != std::string::npos && l.find('_') != std::string::npos) locales.push_back(l);
    for (const std::string& l : locales) {
        EXPECT_EQ(lines(run_shell("LC_ALL=" + l + " ls -d rec/*.png").out), in_order) << l;
        EXPECT_EQ(lines(run_shell("LC_ALL=" + l + " sh -c 'ls -d rec/scope-*.png'").out), in_order) << l;
    }
    std::vector<std::string> rows = lines(slurp("rec/measurements.csv"));
    ASSERT_EQ(rows.size(), 6u);
    std::vector<int> frames;
    for (size_t k = 1; k < rows.size(); ++k) frames.push_back(std::atoi(rows[k].c_str()));
    EXPECT_EQ(frames, (std::vector<int>{9999, 10000, 10001, 10002, 10003}));
    EXPECT_EQ(lines(slurp("rec/scope-a10003.csv")).size(), 641u);
}

}  // namespace
}  // namespace velkor::test

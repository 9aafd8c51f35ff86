// What the real binary's outputs do when the world moves under them: a
// file removed while it is written, a FIFO, a second run on the same file,
// and a kill in the middle of a save or of F8 (windows widened with strace).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/picture.h"
#include "e2e/texts.h"
#include "e2e/tmux.h"
#include "support/pngread.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

std::vector<std::string> names(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Waits, a bounded time, until ready() holds.
bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct Meanwhile {
    const char* name;
    const char* before;   // sh commands in the run's directory before velkor starts
    const char* args;
    const char* open;     // the key that opens the screen that writes
    const char* wait;     // on the screen once it writes
    const char* event;    // sh commands in the run's directory meanwhile; "" for none
    const char* close;    // the key that closes the screen
    int status;
    const char* said;     // the one line on the status line and standard error; "" for none
    const char* got;      // where a reader put what it took; "" for none
};
void PrintTo(const Meanwhile& c, std::ostream* os) { *os << c.name; }

class OutputMeanwhile : public testing::TestWithParam<Meanwhile> {};

// A log or a trace whose file is removed reaches no one from then on: a
// loss, said on the status line and on standard error, status 1. A log into
// a FIFO delivers every line although a FIFO cannot be synced: no loss.
TEST_P(OutputMeanwhile, OnlyWhatReachedNoOneIsALoss) {
    const Meanwhile& c = GetParam();
    Tmux t(c.args, 150, 30, "278\n", c.before);
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys(c.open);
    ASSERT_TRUE(t.wait_for(c.wait)) << t.text();
    if (*c.event) {
        ASSERT_EQ(run_shell("cd " + shell_quote(t.dir()) + " && " + c.event).status, 0);
    }
    if (*c.said) {
        ASSERT_TRUE(t.wait_for(c.said)) << t.text();
    }
    t.keys(c.close);
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), c.status);
    std::string said = *c.said ? std::string("velkor: ") + c.said + "\n" : "";
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), said);
    if (*c.got) {
        // Every line the voltmeter wrote reached the reader: the header and some readings.
        const std::string got = t.dir() + "/" + c.got;
        EXPECT_TRUE(wait_until([&] { return read_lines(got).size() >= 4; })) << slurp(got);
        auto lines = read_lines(got);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "time,elapsed_s,range_v,code,volts");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputMeanwhile,
    testing::Values(
        Meanwhile{"LogRemoved", "mkdir logs", "--dvm-log logs/v.csv", "F1", "n 3  min", "rm logs/v.csv", "Escape", 1,
                  "dvm log: logs/v.csv: the file was removed while being written", ""},
        // A line end in the name is written out: the status line stays one line.
        Meanwhile{"LogWithALineEndInItsNameRemoved", "mkdir logs", "--dvm-log 'logs/a\nb.csv'", "F1", "n 3  min",
                  "rm logs/a?b.csv", "Escape", 1, "dvm log: logs/a\\nb.csv: the file was removed while being written", ""},
        Meanwhile{"TraceRemoved", "", "--signal square,freq=100 --wire-trace t.vcd", "F7", "MODE cont", "rm t.vcd", "x", 1,
                  "wire trace: t.vcd: the file was removed while being written", ""},
        // The shell holds the FIFO open too (3<>), so that a reader is there
        // when velkor opens it, however late cat gets to it.
        Meanwhile{"LogIntoAFifoWithAReader", "mkfifo log.fifo && exec 3<>log.fifo && { cat log.fifo > got.csv & }",
                  "--dvm-log log.fifo", "F1", "n 3  min", "", "Escape", 0, "", "got.csv"}),
    [](const auto& i) { return std::string(i.param.name); });

struct Shared {
    const char* name;
    const char* option;
    const char* said;  // the refusal, PATH standing for the file, PID for the first run's pid
};
void PrintTo(const Shared& c, std::ostream* os) { *os << c.name; }

class SecondRun : public testing::TestWithParam<Shared> {};

// Two runs on one trace or log would mix their time stamps: the second is
// refused with one line naming the file and the run that holds it, exit
// status 2, and the first run's file is left as it is.
TEST_P(SecondRun, IsRefusedNamingTheFileAndTheOtherRun) {
    const Shared& c = GetParam();
    TempDir shared;
    const std::string path = shared.file("out");
    const std::string args = std::string(c.option) + " " + path;
    Tmux first(args, 100, 30);
    ASSERT_TRUE(first.wait_for(menu)) << first.text();
    const std::string pid = slurp(first.dir() + "/pid").substr(0, slurp(first.dir() + "/pid").find('\n'));
    const std::string before = slurp(path);
    Tmux second(args, 100, 30);
    EXPECT_EQ(second.wait_exit(), 2) << second.text();
    std::string said = c.said;
    said.replace(said.find("PATH"), 4, path);
    said.replace(said.find("PID"), 3, pid);
    EXPECT_EQ(slurp(second.dir() + "/stderr.txt"), "velkor: " + said + "\n");
    EXPECT_EQ(slurp(path), before) << "the first run's file untouched";
    first.keys("F10");
    EXPECT_EQ(first.wait_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Outputs, SecondRun,
                         testing::Values(Shared{"WireTrace", "--wire-trace",
                                                "the wire trace PATH is in use by another run of velkor (pid PID)"},
                                         Shared{"DvmLog", "--dvm-log",
                                                "--dvm-log PATH: in use by another run of velkor (pid PID)"}),
                         [](const auto& i) { return std::string(i.param.name); });

// strace, where it may trace here: it holds a system call of velkor's back
// for seconds, so that a kill lands inside the window it opens.
bool strace_works() { return run_shell("strace -o /dev/null true 2>&1").status == 0; }

// velkor's pid under a launcher that did not exec it (strace): the child of
// the process the pid file names.
int child_of(const Tmux& t) {
    std::string pid = slurp(t.dir() + "/pid");
    pid = pid.substr(0, pid.find('\n'));
    std::string children = slurp("/proc/" + pid + "/task/" + pid + "/children");
    return std::atoi(children.c_str());
}

struct Kill {
    const char* name;
    const char* call;    // the system call strace holds back
    const char* inject;  // how (strace's -e inject=CALL:...), where it touches the save directory
    const char* sign;    // in a name in the save directory once the window is open
};
void PrintTo(const Kill& c, std::ostream* os) { *os << c.name; }

class KilledSave : public testing::TestWithParam<Kill> {};

// A SIGKILL in the middle of a save leaves no frame that is not whole once
// the next run has saved there: that run cleans up what the kill left,
// numbers on as if the cut frame had never been, and leaves nothing hidden.
TEST_P(KilledSave, LeavesAFrameWholeOrNotAtAll) {
    const Kill& c = GetParam();
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    TempDir save;
    const std::string dir = save.path();
    std::string watch = " -P " + shell_quote(dir);
    for (const char* ext : {".png", ".csv", ".sr"}) watch += " -P " + shell_quote(dir + "/scope-0001" + ext);
    {
        Tmux t("--signal triangle --save " + shell_quote(dir), 100, 30, "278\n", "",
               "strace -f --seccomp-bpf -o /dev/null" + watch + " -e trace=" + c.call + " -e inject=" + c.call +
                   ":" + c.inject);
        ASSERT_TRUE(t.wait_for(menu, std::chrono::seconds(20))) << t.text();
        ASSERT_TRUE(single_trace(t));
        t.keys("x");  // the save at the close begins
        ASSERT_TRUE(wait_until([&] {
            for (const std::string& n : names(dir))
                if (n.find(c.sign) != std::string::npos) return true;
            return false;
        })) << "the save began: " << testing::PrintToString(names(dir));
        int pid = child_of(t);
        ASSERT_GT(pid, 0);
        kill(pid, SIGKILL);
        ASSERT_NE(t.wait_exit(), -1);
    }
    Tmux next("--signal triangle --save " + shell_quote(dir), 100, 30);
    ASSERT_TRUE(next.wait_for(menu)) << next.text();
    ASSERT_TRUE(single_trace(next));
    next.keys("x");
    ASSERT_TRUE(next.wait_for(menu)) << next.text();
    next.keys("F10");
    EXPECT_EQ(next.wait_exit(), 0) << slurp(next.dir() + "/stderr.txt");
    EXPECT_EQ(names(dir), (std::vector<std::string>{"measurements.csv", "scope-0001.csv", "scope-0001.png",
                                                     "scope-0001.sr"}));
    EXPECT_EQ(read_lines(dir + "/scope-0001.csv").size(), 641u);
    Image img;
    EXPECT_TRUE(read_png(dir + "/scope-0001.png", img));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, KilledSave,
    testing::Values(Kill{"WhileItsFilesAreWritten", "openat", "delay_enter=2000000", "png"},
                    Kill{"WhileTheyAreGivenTheirNames", "linkat", "delay_enter=5000000:when=2", "scope-0001.png"}),
    [](const auto& i) { return std::string(i.param.name); });

// A SIGKILL while F8 replaces VELKOR.CFG leaves its new content under a
// temporary name; the next run started in that directory removes it.
TEST(Outputs, KilledDuringF8LeavesNoTemporaryFileAfterTheNextRun) {
    if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
    auto leftovers = [](const std::string& dir) {
        std::vector<std::string> out;
        for (const std::string& n : names(dir))
            if (n != "VELKOR.CFG" && n.find("VELKOR.CFG") != std::string::npos) out.push_back(n);
        return out;
    };
    Tmux t("", 100, 30, "278\n", "", "strace -f --seccomp-bpf -o /dev/null -e trace=rename,renameat,renameat2 "
           "-e inject=rename,renameat,renameat2:delay_enter=5000000");
    ASSERT_TRUE(t.wait_for(menu, std::chrono::seconds(20))) << t.text();
    t.keys("F8");
    ASSERT_TRUE(t.wait_for("Select port LPT1 or LPT2 (1/2) :")) << t.text();
    t.keys("1");
    ASSERT_TRUE(wait_until([&] { return !leftovers(t.dir()).empty(); })) << testing::PrintToString(names(t.dir()));
    int pid = child_of(t);
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    ASSERT_NE(t.wait_exit(), -1);
    EXPECT_EQ(slurp(t.dir() + "/VELKOR.CFG"), "278\n") << "the old file stands";

    Tmux next("", 100, 30, "278\n", "", "env -C " + shell_quote(t.dir()));
    ASSERT_TRUE(next.wait_for(menu)) << next.text();
    next.keys("F10");
    EXPECT_EQ(next.wait_exit(), 0);
    EXPECT_EQ(leftovers(t.dir()), std::vector<std::string>{});
}

}  // namespace
}  // namespace velkor::test

// velkor with no one at the keys, as a service, cron or CI starts it: under
// setsid, with no terminal and no standard input, on --display none and a
// key script. What it writes must be what the same keys typed in a terminal
// give, a signal must leave whole lines, and the settings given by option
// must reach the unit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/picture.h"
#include "e2e/tmux.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

namespace fs = std::filesystem;

// velkor in dir with no terminal (setsid), standard input closed, stdout to
// out and stderr to err; waits for it and gives its exit status. Bounded by
// timeout(1), whose status 124 tells a run that did not end.
int unattended(const std::string& dir, const std::string& args) {
    return run_shell("cd " + shell_quote(dir) + " && timeout 30 setsid -w " VELKOR_BINARY " --display none " + args +
                     " 0<&- >out 2>err")
        .status;
}

// A stderr line of --display none: the time, then the line as the status
// line would say it.
const std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d velkor: (.*))");

std::vector<std::string> told(const std::string& err) {
    std::vector<std::string> out;
    for (const std::string& line : lines(err)) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, stamped)) << line;
        if (!m.empty()) out.push_back(m[1]);
    }
    return out;
}

// What a run with no display says in a folder with no VELKOR.CFG.
std::string no_configuration_note(const std::string& dir) {
    return "no VELKOR.CFG could be read in " + dir +
           ": the run uses the defaults, the unit's port LPT2 (0x278) (\"CAN NOT OPEN CONFIG FILE - USING DEFAULTS - "
           "PRESS ANY KEY\" answered with Enter; F8 writes the file)";
}

int frames_in(const std::string& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().extension() == ".png";
    return n;
}

// NORM at 60 us as the README's example records it, smaller: the presets
// set the scope, the script opens it and ends the run with F10 once the
// recording has stopped at its limit. The directory is made for it.
TEST(Unattended, RecordsFramesWithNoTerminalNoInputAndEndsOnTheScriptsF10) {
    WorkDir d;
    int status = unattended(d.path(),
                            "--mode norm --period 60 --trigger 0 --record rec --record-max 4 "
                            "--keys 'F7 wait=3 Space F10'");
    std::string err = slurp(d.file("err"));
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(slurp(d.file("out")), "") << "no screen";
    ASSERT_TRUE(fs::is_directory(d.file("rec")));
    EXPECT_EQ(frames_in(d.file("rec")), 4);
    EXPECT_EQ(told(err), std::vector<std::string>{"recording stopped: 4 frames, as --record-max asks"}) << err;
    // Each row: the frame's number, its time, then the period the presets set.
    auto rows = lines(slurp(d.file("rec/measurements.csv")));
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 1; i < rows.size(); ++i) {
        std::vector<std::string> f;
        std::istringstream in(rows[i]);
        for (std::string x; std::getline(in, x, ',');) f.push_back(x);
        ASSERT_GE(f.size(), 4u) << rows[i];
        EXPECT_EQ(f[2], "60") << rows[i];
    }
}

// --verbose: the status line's measurements too, at most once a second of
// the run (3.5 s of scope: four at most).
TEST(Unattended, VerboseTellsTheMeasurementsAtMostOnceASecond) {
    WorkDir d;
    ASSERT_EQ(unattended(d.path(), "--verbose --keys 'F7 wait=3.5 Space F10'"), 0) << slurp(d.file("err"));
    auto said = told(slurp(d.file("err")));
    EXPECT_GE(said.size(), 3u);
    EXPECT_LE(said.size(), 4u);
    for (const std::string& line : said) EXPECT_EQ(line.substr(0, 2), "f ") << line;
    EXPECT_NE(said.front().find("Vpp"), std::string::npos) << said.front();
}

// The README's systemd user unit, as systemd reads it.
std::string unit_file() {
    return slurp(VELKOR_SOURCE_DIR "/docs/velkor-dvm-log.service");
}

TEST(Unattended, TheLogServiceIsAUnitSystemdTakes) {
    if (run_shell("command -v systemd-analyze >/dev/null").status != 0) GTEST_SKIP() << "no systemd-analyze";
    WorkDir d;
    std::string unit = unit_file();
    unit = std::regex_replace(unit, std::regex("/usr/local/bin/velkor"), VELKOR_BINARY);
    std::ofstream(d.file("velkor-dvm-log.service")) << unit;
    ShellRun r = run_shell("cd " + shell_quote(d.path()) + " && systemd-analyze verify ./velkor-dvm-log.service 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

// Its command, run as the service manager runs it (no terminal, no input),
// in a new folder (no VELKOR.CFG), then stopped as `systemctl stop` stops
// it: readings logged, whole lines and 143.
TEST(Unattended, SigtermDuringALogLeavesWholeLinesAndStatus143) {
    WorkDir d(nullptr);
    std::smatch m;
    std::string unit = unit_file();
    ASSERT_TRUE(std::regex_search(unit, m, std::regex("\nExecStart=/usr/local/bin/velkor ([^\n]*)"))) << unit;
    std::string args = std::regex_replace(std::string(m[1]), std::regex("%h/velkor"), d.path());
    ASSERT_EQ(run_shell("cd " + shell_quote(d.path()) + " && (setsid sh -c 'echo $$ > pid; exec " VELKOR_BINARY " " +
                        args + " --signal sine,freq=0.5' 0<&- >out 2>err; echo $? > status) >/dev/null 2>&1 &")
                  .status,
              0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lines(slurp(d.file("volts.csv"))).size() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(lines(slurp(d.file("volts.csv"))).size(), 4u) << slurp(d.file("err"));
    pid_t pid = std::stoi(slurp(d.file("pid")));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    while (slurp(d.file("status")).empty() && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(slurp(d.file("status")), "143\n") << slurp(d.file("err"));
    std::string log = slurp(d.file("volts.csv"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), '\n');
    auto rows = lines(log);
    EXPECT_EQ(rows[0], "time,elapsed_s,range_v,code,volts");
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(std::count(rows[i].begin(), rows[i].end(), ','), 4) << rows[i];
    EXPECT_EQ(told(slurp(d.file("err"))), std::vector<std::string>{no_configuration_note(d.path())});
}

// The settings given by option are keys typed at the menu: F6 sends the word
// 207 for 60 us on the wire, as the decoder reads the trace.
TEST(Unattended, APeriodPresetSendsItsWordToTheUnit) {
    WorkDir d;
    ASSERT_EQ(unattended(d.path(), "--period 60 --wire-trace trace.vcd --keys F10"), 0) << slurp(d.file("err"));
    ShellRun r = run_shell("SIGROKDECODE_DIR=" VELKOR_SOURCE_DIR "/decoders sigrok-cli -I vcd -i " +
                           d.file("trace.vcd") + " -P velkor -A velkor 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    auto decoded = lines(r.out);
    EXPECT_NE(std::find(decoded.begin(), decoded.end(), "velkor-1: configuration word 207 (0xcf): period 60 us"),
              decoded.end())
        << r.out;
}

// And the menu shows each of them as a person's keys would have set it.
TEST(Unattended, PresetsShowOnTheMenuInATerminal) {
    Tmux t("--mode single --trigger -0.5,-,2 --period 267");
    for (const char* line : {"F2  - SCOPE mode : SINGLE", "F3  - TRIGGER level : -0.50", "F4  - TRIGGER slope : -",
                             "F5  - TRIGGER position : 2/8", "F6  - ACQUISITION period : 267 uS  Frequency  3.75 KHz"})
        EXPECT_TRUE(t.wait_for(line)) << line << "\n" << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

struct Ending {
    const char* name;
    const char* args;
    int status;
    std::vector<std::string> told;  // DIR stands for the folder; a wait-for's line up to what it showed
    const char* showed = "";        // a part of what that line says the screen showed
    bool cfg = true;                // a VELKOR.CFG in the folder
};

class ScriptEndings : public testing::TestWithParam<Ending> {};

// How a script's run ends: F10 with 0, a wait-for that never comes with its
// note, what showed instead and 1; in a new folder, the message of no
// configuration answered and said, and the script's keys all its own.
TEST_P(ScriptEndings, StatusAndWhatStandardErrorSays) {
    const Ending& c = GetParam();
    WorkDir d(c.cfg ? "278\n" : nullptr);
    EXPECT_EQ(unattended(d.path(), c.args), c.status);
    std::vector<std::string> said = told(slurp(d.file("err"))), want;
    for (std::string line : c.told) {
        if (size_t at = line.find("DIR"); at != std::string::npos) line.replace(at, 3, d.path());
        want.push_back(line);
    }
    std::string showed;
    for (std::string& line : said) {
        if (size_t at = line.find("; it showed "); line.starts_with("key script:") && at != std::string::npos) {
            showed = line.substr(at);
            line.erase(at);
        }
    }
    EXPECT_EQ(said, want);
    EXPECT_NE(showed.find(c.showed), std::string::npos) << showed;
}

#define NO_CFG_NOTE                                                                                     \
    "no VELKOR.CFG could be read in DIR: the run uses the defaults, the unit's port LPT2 (0x278) (\"CAN " \
    "NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY\" answered with Enter; F8 writes the file)"

INSTANTIATE_TEST_SUITE_P(
    Unattended, ScriptEndings,
    testing::Values(
        Ending{"f10", "--keys 'F9 wait-for=\"MORLESK\" Enter F10'", 0, {}},
        Ending{"wait_for_never_comes",
               "--keys 'timeout=0.5 wait-for=\"MODE norm\" F10'",
               1,
               {"key script: the screen did not show \"MODE norm\" within 0.5 s"},
               "; it showed \"MORLESK VELKOR Rev 1.0 / "},
        Ending{"no_configuration", "--period 60 --keys 'F10'", 0, {NO_CFG_NOTE}, "", false},
        Ending{"no_configuration_first_key_its_own", "--keys 'F2 wait-for=\"SCOPE mode : SINGLE\" F10'", 0,
               {NO_CFG_NOTE}, "", false},
        // An older script that answered the message itself: its Enter now
        // reaches the menu, which takes no Enter.
        Ending{"no_configuration_and_a_key_for_it", "--keys 'Enter wait-for=\"F10 - exit\" F10'", 0, {NO_CFG_NOTE},
               "", false},
        Ending{"no_configuration_wait_for_never_comes", "--keys 'timeout=0.5 wait-for=\"MODE norm\" F10'", 1,
               {NO_CFG_NOTE, "key script: the screen did not show \"MODE norm\" within 0.5 s"}, " / F10 - exit\"",
               false},
        // The README's capture in CI, on the simulated unit: the trace, then its measurements.
        Ending{"ci_capture",
               "--mode single --trigger 0.2,+,1 --save artifacts --keys 'F7 timeout=30 wait-for=\"Vpp\" Space F10'",
               0,
               {}},
        Ending{
            "ci_capture_with_no_trigger",
            "--signal dc --mode single --trigger 0.2 --save artifacts --keys 'F7 timeout=1 wait-for=\"Vpp\" Space F10'",
            1,
            {"key script: the screen did not show \"Vpp\" within 1 s"},
            "; it showed \"MORLESK VELKOR / MODE sing X: 4.000 ms/div Y: 0.60 V/div / waiting for trigger - press any "
            "key\""}),
    [](const testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

// The real unit's backend with no display: what it says at start of the
// ports it found (here, where there is no parallel port: that none can be
// used) carries the time as every other line of such a run.
TEST(Unattended, TheRealUnitsLinesCarryTheTime) {
    WorkDir d;
    EXPECT_EQ(unattended(d.path(), "--unit hw --keys F10"), 0) << slurp(d.file("err"));
    std::string err = slurp(d.file("err"));
    told(err);  // every line stamped
    if (err.empty()) GTEST_SKIP() << "a parallel port that may be used: nothing to say";
}

// --save makes its directory, one level, as the umask allows; a missing
// parent is refused before anything starts.
TEST(Unattended, SaveMakesItsDirectoryAndRefusesAMissingParent) {
    WorkDir d;
    ASSERT_EQ(unattended(d.path(), "--signal dc,offset=0.5 --save frames --keys 'F7 Space F10'"), 0)
        << slurp(d.file("err"));
    struct stat st {};
    ASSERT_EQ(stat(d.file("frames").c_str(), &st), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 07777, 0777 & ~mask);
    EXPECT_TRUE(fs::exists(d.file("frames/scope-0001.png")));

    // A folder's name may end in /.
    ASSERT_EQ(unattended(d.path(), "--signal dc,offset=0.5 --save more/ --keys 'F7 Space F10'"), 0)
        << slurp(d.file("err"));
    EXPECT_TRUE(fs::exists(d.file("more/scope-0001.png")));

    // Refused at start, said with the time as every line of such a run.
    EXPECT_EQ(unattended(d.path(), "--save missing/frames --keys F10"), 2);
    EXPECT_EQ(told(slurp(d.file("err"))),
              std::vector<std::string>{"--save missing/frames: missing: No such file or directory"});
    EXPECT_FALSE(fs::exists(d.file("missing")));
    EXPECT_EQ(unattended(d.path(), "--record frames/scope-0001.png/rec --keys F10"), 2);
    EXPECT_EQ(told(slurp(d.file("err"))), std::vector<std::string>{"--record frames/scope-0001.png/rec: Not a directory"});
}

std::string without_times(const std::string& csv_line, int fields_to_cut) {
    std::string out = csv_line;
    for (int i = 0; i < fields_to_cut; ++i) out.erase(0, out.find(',') + 1);
    return out;
}

// One session two ways: typed in a terminal by tmux, and given as a key
// script with no screen. A steady input makes each frame and each reading
// independent of when it was taken (the scope runs free: a steady level
// never triggers); they must be the same but for their times.
TEST(Unattended, AScriptedSessionWritesWhatTheSameKeysTypedWrite) {
    const std::string args = "--signal dc,offset=0.8 --save frames --dvm-log volts.csv";
    Tmux t(args);
    ASSERT_TRUE(t.wait_for("F10 - exit")) << t.text();
    t.keys("F7");
    ASSERT_TRUE(wait_trace(t)) << t.text();
    t.keys("Space");
    ASSERT_TRUE(t.wait_for("F10 - exit")) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("A/D reading")) << t.text();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("F10 - exit")) << t.text();
    t.keys("F10");
    ASSERT_EQ(t.wait_exit(), 0);

    WorkDir d;
    ASSERT_EQ(unattended(d.path(), args + " --keys 'F7 Space F1 wait=0.7 Esc F10'"), 0) << slurp(d.file("err"));

    for (const char* file : {"scope-0001.png", "scope-0001.csv", "scope-0001.sr"}) {
        std::string typed = slurp(t.dir() + "/frames/" + file), scripted = slurp(d.file(std::string("frames/") + file));
        EXPECT_FALSE(typed.empty()) << file;
        if (std::string(file) != "scope-0001.sr") {
            EXPECT_EQ(typed, scripted) << file;  // a session file holds the time it was made
        }
    }
    auto typed_rows = lines(slurp(t.dir() + "/frames/measurements.csv"));
    auto scripted_rows = lines(slurp(d.file("frames/measurements.csv")));
    ASSERT_EQ(typed_rows.size(), 2u);
    ASSERT_EQ(scripted_rows.size(), 2u);
    EXPECT_EQ(typed_rows[0], scripted_rows[0]);
    EXPECT_EQ(without_times(typed_rows[1], 2), without_times(scripted_rows[1], 2));

    // The log: the same header, and readings that differ only in their times.
    auto readings = [](const std::string& log) {
        std::set<std::string> seen;
        auto rows = lines(log);
        for (size_t i = 1; i < rows.size(); ++i) seen.insert(without_times(rows[i], 2));
        return seen;
    };
    std::string typed_log = slurp(t.dir() + "/volts.csv"), scripted_log = slurp(d.file("volts.csv"));
    EXPECT_EQ(lines(typed_log).at(0), lines(scripted_log).at(0));
    EXPECT_EQ(readings(typed_log), readings(scripted_log));
    EXPECT_GE(lines(scripted_log).size(), 3u) << "a reading every 201 ms for 0.7 s";
}

}  // namespace
}  // namespace velkor::test

// The README's gnuplot examples, as printed there, on the files a real run
// saved: each ends well and draws (a PNG, a text plot, a line of stats), so
// the examples cannot drift from what velkor writes or from the gnuplot the
// tests install.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/tmux.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

// Every command of the README's code blocks that starts with start, with
// its continued lines joined.
std::vector<std::string> examples_of(const std::string& readme, const std::string& start) {
    std::vector<std::string> found;
    std::stringstream s(readme);
    bool in_code = false;
    std::string command;
    for (std::string line; std::getline(s, line);) {
        if (line.starts_with("```")) {
            in_code = !in_code;
            continue;
        }
        if (!in_code) continue;
        if (command.empty() && !line.starts_with(start)) continue;
        bool more = line.ends_with("\\");
        command += more ? line.substr(0, line.size() - 1) : line;
        if (!more) {
            found.push_back(command);
            command.clear();
        }
    }
    return found;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

TEST(Readme, GnuplotExamplesDrawTheSavedFiles) {
    const std::string readme = slurp(VELKOR_SOURCE_DIR "/README.md");
    const std::vector<std::string> examples = examples_of(readme, "gnuplot ");
    ASSERT_GE(examples.size(), 5u) << "the frame, the measurements and the voltmeter log";

    // Frames of a frequency that reads a little differently in each, and a
    // voltmeter log, as the README's examples read them.
    Tmux t("--signal sine,freq=170,noise=0.02 --save frames --dvm-log volts.csv", 100, 30, "278\n", "mkdir frames");
    ASSERT_TRUE(t.wait_for("F10 - exit")) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("n 3  min")) << t.text();
    t.keys("Escape");
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(t.wait_for("F10 - exit")) << t.text();
        t.keys("F7");
        ASSERT_TRUE(t.wait_for("Vpp")) << t.text();
        t.keys("x");
    }
    ASSERT_TRUE(t.wait_for("F10 - exit")) << t.text();
    t.keys("F10");
    ASSERT_EQ(t.wait_exit(), 0);

    for (const std::string& example : examples) {
        const std::string cmd = replaced(example, "DIR/", "frames/");
        ShellRun r = run_shell("cd " + shell_quote(t.dir()) + " && rm -f *.png && " + cmd + " 2>&1 </dev/null");
        EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out;
        for (const char* said : {"arning", "ARNING", "rror"})
            EXPECT_EQ(r.out.find(said), std::string::npos) << cmd << "\n" << r.out;
        size_t out_at = cmd.find("set output '");
        if (out_at != std::string::npos) {
            std::string png = cmd.substr(out_at + 12, cmd.find('\'', out_at + 12) - out_at - 12);
            std::string bytes = slurp(t.dir() + "/" + png);
            EXPECT_TRUE(bytes.starts_with("\x89PNG")) << cmd;
            EXPECT_GT(bytes.size(), 5000u) << "a plot, not an empty picture: " << cmd;
        } else if (cmd.find("terminal dumb") != std::string::npos) {
            EXPECT_GT(std::count(r.out.begin(), r.out.end(), '*'), 50) << cmd << "\n" << r.out;
        } else {
            EXPECT_NE(r.out.find("Mean:"), std::string::npos) << cmd << "\n" << r.out;
        }
    }
}

// Every `velkor --display none` command of the README's code blocks on the
// simulated unit.
std::vector<std::string> unattended_examples(const std::string& readme) {
    std::vector<std::string> found = examples_of(readme, "velkor --display none ");
    std::erase_if(found, [](const std::string& c) { return c.find("--unit hw") != std::string::npos; });
    return found;
}

// As a new user runs them: in a new folder (no VELKOR.CFG), with no terminal
// and no input, velkor found on the PATH. Each ends well on its own script,
// says what it uses in place of the configuration, and what it records is
// there.
TEST(Readme, UnattendedExamplesRunAsWrittenInANewFolder) {
    const std::vector<std::string> examples = unattended_examples(slurp(VELKOR_SOURCE_DIR "/README.md"));
    ASSERT_GE(examples.size(), 1u) << "the recording of 200 NORM frames";
    const std::string bin = std::string(VELKOR_BINARY).substr(0, std::string(VELKOR_BINARY).rfind('/'));
    for (const std::string& example : examples) {
        char tmpl[] = "/tmp/velkor-readme-XXXXXX";
        const std::string dir = mkdtemp(tmpl);
        // The script's own timeout=600 bounds it; this one only a run that hangs.
        ShellRun r = run_shell("cd " + shell_quote(dir) + " && PATH=" + shell_quote(bin) + ":$PATH timeout 1200 setsid -w " +
                               example + " 0<&- >out 2>err; echo $?");
        EXPECT_EQ(r.out, "0\n") << example << "\n" << slurp(dir + "/err");
        const std::string err = slurp(dir + "/err");
        EXPECT_NE(err.find(" velkor: no VELKOR.CFG could be read in " + dir + ": the run uses the defaults"),
                  std::string::npos)
            << example << "\n" << err;
        EXPECT_EQ(err.find("key script:"), std::string::npos) << example << "\n" << err;
        std::smatch m;
        if (std::regex_search(example, m, std::regex("--record (\\S+) --record-max (\\d+)"))) {
            int pngs = 0;
            for (const auto& e : std::filesystem::directory_iterator(dir + "/" + std::string(m[1])))
                pngs += e.path().extension() == ".png";
            EXPECT_EQ(pngs, std::stoi(m[2])) << example;
            EXPECT_NE(err.find("recording stopped: " + std::string(m[2]) + " frames"), std::string::npos) << err;
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

}  // namespace
}  // namespace velkor::test

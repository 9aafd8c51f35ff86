// The gnuplot examples of the README and of the manual page, as printed
// there, on the files a real run saved: each ends well and draws (a PNG, a
// text plot, a line of stats), and a plot's key names its column as the
// file does (freq_hz, not gnuplot's enhanced text freq subscript h), so the
// examples cannot drift from what velkor writes or from the gnuplot the
// tests install (gnuplot-nox, which has no window).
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

// Every command that starts with start, with its continued lines joined:
// in the README's code blocks (fenced), or anywhere in the manual page as
// man prints it (indented).
std::vector<std::string> examples_of(const std::string& text, const std::string& start, bool fenced = true) {
    std::vector<std::string> found;
    std::stringstream s(text);
    bool in_code = !fenced;
    std::string command;
    for (std::string line; std::getline(s, line);) {
        if (fenced && line.starts_with("```")) {
            in_code = !in_code;
            continue;
        }
        if (!in_code) continue;
        if (!fenced) line.erase(0, line.find_first_not_of(' '));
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

// What a quoted setting of the command says: "set output 'x.png'" gives
// x.png for "set output '"; "" when it has none.
std::string quoted_after(const std::string& cmd, const std::string& what) {
    size_t at = cmd.find(what);
    if (at == std::string::npos) return "";
    at += what.size();
    return cmd.substr(at, cmd.find('\'', at) - at);
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

TEST(GnuplotExamples, OfTheReadmeAndTheManualPageDrawTheSavedFiles) {
    std::vector<std::string> examples = examples_of(slurp(VELKOR_SOURCE_DIR "/README.md"), "gnuplot -");
    ASSERT_GE(examples.size(), 5u) << "the frame, the measurements and the voltmeter log";
    ShellRun page = run_shell("MANPAGER=cat MANWIDTH=80 man -l " VELKOR_SOURCE_DIR "/dist/velkor.1 2>&1 </dev/null");
    ASSERT_EQ(page.status, 0) << page.out;
    const std::vector<std::string> on_page = examples_of(page.out, "gnuplot -", false);
    ASSERT_GE(on_page.size(), 1u) << "the voltmeter log's plot\n" << page.out;
    examples.insert(examples.end(), on_page.begin(), on_page.end());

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
        const std::string png = quoted_after(cmd, "set output '");
        if (!png.empty()) {
            std::string bytes = slurp(t.dir() + "/" + png);
            EXPECT_TRUE(bytes.starts_with("\x89PNG")) << cmd;
            EXPECT_GT(bytes.size(), 5000u) << "a plot, not an empty picture: " << cmd;
            // The same plot as SVG, whose text can be read: the key shows
            // the plotted column's name from the file's header as it is.
            const std::string svg = replaced(
                replaced(cmd, "set terminal pngcairo size 800,400", "set terminal svg"), "'" + png + "'", "'key.svg'");
            ShellRun again = run_shell("cd " + shell_quote(t.dir()) + " && " + svg + " 2>&1 </dev/null");
            ASSERT_EQ(again.status, 0) << svg << "\n" << again.out;
            const std::string data = quoted_after(cmd, "plot '");
            std::smatch column;
            ASSERT_TRUE(std::regex_search(cmd, column, std::regex(" using [0-9]+:([0-9]+)"))) << cmd;
            std::string header = slurp(t.dir() + "/" + data);
            header = header.substr(0, header.find('\n'));
            std::vector<std::string> names;
            std::stringstream fields(header);
            for (std::string f; std::getline(fields, f, ',');) names.push_back(f);
            const size_t y = std::stoul(column[1]);
            ASSERT_LE(y, names.size()) << header;
            EXPECT_NE(slurp(t.dir() + "/key.svg").find("<text>" + names[y - 1] + "</text>"), std::string::npos)
                << names[y - 1] << " not in the key as it is: " << cmd;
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

/*
 * Runs the built binary through a shell, without a terminal, and checks the exit status and the
 * exact text that its options bring. Requests for information end with status 0; refused options,
 * a bad keys file and the lack of a terminal end with status 2. velkor() merges the two output
 * streams, so the tests also see which line comes first. The help texts are compared with what
 * plat's functions return in the test program itself, so binary and tests must be built from the
 * same sources.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "entry/options.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

// Standard output and standard error together.
ShellRun velkor(const std::string& args) {
    // The arguments go to the shell unquoted, so a case that needs an empty word or blanks inside
    // a value brings its own quotes. With /dev/null as input, a run can never sit waiting for
    // keys.
    return run_shell(std::string(VELKOR_BINARY) + " " + args + " < /dev/null 2>&1");
}

// Without a line end, find gives npos and the whole string comes back.
std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(Options, HelpAndVersion) {
    ShellRun help = velkor("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(first_line(help.out), "usage: velkor [options]");
    // The whole output is compared, so a stray warning on standard error fails this too.
    EXPECT_EQ(help.out, plat::usage_text());
    // The table the manual page and the shell's completion are made from.
    ShellRun list = velkor("--help-options");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, plat::option_list());
    ShellRun version = velkor("--version");
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 tests for a prefix: the line may go on after the version.
    EXPECT_EQ(first_line(version.out).rfind("velkor " VELKOR_VERSION, 0), 0u) << version.out;
}

// One refused command line. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores; line is the complete first line expected, without its
// line end.
struct BadCase {
    const char* name;
    const char* args;
    const char* line;
};

class BadOptions : public testing::TestWithParam<BadCase> {};

// A bad option is reported ahead of the missing terminal: these runs have none either, yet the
// first line names the option.
TEST_P(BadOptions, OneLineNamingItThenUsageAndStatusTwo) {
    ShellRun r = velkor(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(first_line(r.out), GetParam().line);
    // 24 is the length of the usage line with its line end. If the output had no line end at all,
    // npos + 1 would wrap to 0, so substr starts at the beginning and does not throw.
    EXPECT_EQ(r.out.substr(r.out.find('\n') + 1, 24), "usage: velkor [options]\n") << r.out;
}

// Several cases sit just outside a limit: period 59 where 60 is the lowest, trigger position 8
// where 7 is the last. Others pin down that a value is read to its end, so 60us is no period, and
// that an empty value counts as a missing one whether given as --save= or --save ''. A bad
// --signal is refused even with --unit none. In the unclosed quote case the message runs on
// through F10, because the open quote takes in the rest of the text.
INSTANTIATE_TEST_SUITE_P(
    Options, BadOptions,
    testing::Values(
        BadCase{"unknown", "--bogus", "velkor: unknown option: --bogus"},
        BadCase{"argument", "extra", "velkor: unknown option: extra"},
        BadCase{"unit", "--unit parallel", "velkor: bad value for --unit: parallel (sim, none or hw)"},
        BadCase{"display", "--display=tv", "velkor: bad value for --display: tv (terminal, window or none)"},
        BadCase{"range", "--range 5", "velkor: bad value for --range: 5 (12, 6 or 2.4)"},
        BadCase{"signal_kind", "--signal bogus",
                "velkor: bad --signal kind: 'bogus' (sine, square, triangle, sawtooth, dc, noise or file=PATH)"},
        BadCase{"signal_file_key", "--signal file=tone.wav,speed=2",
                "velkor: bad --signal key: 'speed=2' (loop=0|1, amp=V or offset=V)"},
        BadCase{"signal_file_without_a_path", "--unit none --signal file=",
                "velkor: bad --signal file: no path after file="},
        BadCase{"signal_number", "--signal sine,freq=x", "velkor: bad --signal number for freq: 'x'"},
        BadCase{"signal_without_the_sim", "--unit none --signal sine,amp=",
                "velkor: bad --signal number for amp: ''"},
        BadCase{"save_missing", "--save", "velkor: option --save needs a value"},
        BadCase{"save_empty", "--save=", "velkor: option --save needs a value"},
        BadCase{"save_empty_word", "--save ''", "velkor: option --save needs a value"},
        BadCase{"wire_trace_empty", "--wire-trace=", "velkor: option --wire-trace needs a value"},
        BadCase{"signal_empty", "--signal=", "velkor: option --signal needs a value"},
        BadCase{"unit_empty", "--unit=", "velkor: option --unit needs a value"},
        BadCase{"flag_with_value", "--help=yes", "velkor: option --help takes no value"},
        BadCase{"keys_unknown_key", "--keys 'F6 60 Enter F13'", "velkor: bad --keys: unknown key: F13"},
        BadCase{"keys_bad_wait", "--keys 'F1 wait=2s Esc'", "velkor: bad --keys: bad wait: wait=2s (wait=SECONDS)"},
        BadCase{"keys_unclosed_quote", "--keys 'wait-for=\"MODE norm F10'",
                "velkor: bad --keys: unclosed quote in wait-for=\"MODE norm F10"},
        BadCase{"keys_empty", "--keys ''", "velkor: option --keys needs a value"},
        BadCase{"keys_file_missing", "--keys-file /nonexistent/s.keys",
                "velkor: --keys-file /nonexistent/s.keys: No such file or directory"},
        BadCase{"period_low", "--period 59", "velkor: bad value for --period: 59 (a whole number of microseconds, 60 to 267)"},
        BadCase{"period_word", "--period 60us", "velkor: bad value for --period: 60us (a whole number of microseconds, 60 to 267)"},
        BadCase{"mode", "--mode normal", "velkor: bad value for --mode: normal (continous, single or norm)"},
        BadCase{"trigger_slope", "--trigger 0.5,up",
                "velkor: bad value for --trigger: 0.5,up (LEVEL[,+|-][,POS]: volts, the slope, eighths 0 to 7)"},
        BadCase{"trigger_position", "--trigger 0.5,-,8",
                "velkor: bad value for --trigger: 0.5,-,8 (LEVEL[,+|-][,POS]: volts, the slope, eighths 0 to 7)"},
        BadCase{"trigger_level", "--trigger high",
                "velkor: bad value for --trigger: high (LEVEL[,+|-][,POS]: volts, the slope, eighths 0 to 7)"}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// The line of the file that holds the bad step; comments are no steps.
TEST(Options, ABadKeysFileNamesItsLine) {
    // A directory of its own: another run of the suite may be at this test too.
    test::WorkDir dir(nullptr);
    std::string path = dir.file("bad.keys");
    std::FILE* f = std::fopen(path.c_str(), "w");
    // Stops here if the file cannot be made, since fputs must not be given a null stream.
    ASSERT_TRUE(f);
    std::fputs("# the voltmeter for a second\nF1 wait=1 # \"quoted # not a comment\"\nEscape F10\n", f);
    // Closing writes out the buffered text, which must be in the file before velkor reads it.
    std::fclose(f);
    ShellRun r = velkor("--keys-file " + path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(first_line(r.out), "velkor: bad --keys-file " + path + " line 3: unknown key: Escape");
}

// The option is valid, so the run gets past the parser to the terminal check. The whole output is
// compared: unlike a bad option, this refusal prints no usage after its line.
TEST(Options, NotATerminalIsOneLineAndStatusTwo) {
    ShellRun r = velkor("--unit none");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "velkor: standard input and output must be a terminal (see --help)\n");
}

}  // namespace
}  // namespace velkor::test

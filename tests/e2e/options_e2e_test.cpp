#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "entry/options.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

// Standard output and standard error together.
ShellRun velkor(const std::string& args) {
    return run_shell(std::string(VELKOR_BINARY) + " " + args + " < /dev/null 2>&1");
}

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(Options, HelpAndVersion) {
    ShellRun help = velkor("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(first_line(help.out), "usage: velkor [options]");
    EXPECT_EQ(help.out, plat::usage_text());
    // The table the manual page and the shell's completion are made from.
    ShellRun list = velkor("--help-options");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, plat::option_list());
    ShellRun version = velkor("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(first_line(version.out).rfind("velkor " VELKOR_VERSION, 0), 0u) << version.out;
}

// Every refusal of the options, each bad value the parser knows: one line
// naming it, then (for a misuse of the options, not a file the system
// refused) where to read more, and status 2, with nothing started.
struct BadCase {
    const char* name;
    const char* args;
    const char* line;    // all of it, after "velkor: "
    bool misuse = true;  // followed by the pointer to --help
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadOptions : public testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, OneLineNamingItThenWhereToReadMoreAndStatusTwo) {
    const BadCase& c = GetParam();
    ShellRun r = velkor(c.args);
    EXPECT_EQ(r.status, 2);
    std::string want = std::string("velkor: ") + c.line + "\n";
    if (c.misuse) want += "Try 'velkor --help' for more information.\n";
    EXPECT_EQ(r.out, want);
}

#define TRIGGER_FORM " (LEVEL[,+|-[,POS]]: volts, the slope, eighths 0 to 7)"
#define TRACE_FORM " (FILE[,max=SIZE]: SIZE in bytes or with K, M or G, at least 4K)"
#define PERIOD_FORM " (a whole number of microseconds, 60 to 267)"
#define FRAMES_FORM " (a whole number of frames, 1 or more)"

INSTANTIATE_TEST_SUITE_P(
    Options, BadOptions,
    testing::Values(
        // Options not in the table, flags, values left out.
        BadCase{"unknown", "--bogus", "unknown option: --bogus"},
        BadCase{"argument", "extra", "unknown option: extra"},
        BadCase{"flag_with_value", "--help=yes", "option --help takes no value"},
        BadCase{"save_missing", "--save", "option --save needs a value"},
        BadCase{"save_empty", "--save=", "option --save needs a value"},
        BadCase{"save_empty_word", "--save ''", "option --save needs a value"},
        BadCase{"wire_trace_empty", "--wire-trace=", "option --wire-trace needs a value"},
        BadCase{"signal_empty", "--signal=", "option --signal needs a value"},
        BadCase{"unit_empty", "--unit=", "option --unit needs a value"},
        BadCase{"keys_empty", "--keys ''", "option --keys needs a value"},
        BadCase{"keys_file_missing_its_value", "--keys-file", "option --keys-file needs a value"},
        // A value left out before the next option: never taken for a file.
        BadCase{"dvm_log_before_an_option", "--dvm-log --display none",
                "option --dvm-log is missing its FILE: --display is an option (./--display names a file of that "
                "name)"},
        BadCase{"save_before_an_option", "--save --record=r",
                "option --save is missing its DIR: --record is an option (./--record names a folder of that name)"},
        BadCase{"wire_trace_before_an_option", "--wire-trace --verbose",
                "option --wire-trace is missing its FILE: --verbose is an option (./--verbose names a file of that "
                "name)"},
        BadCase{"keys_file_before_an_option", "--keys-file --nosuch",
                "option --keys-file is missing its FILE: --nosuch is an option (./--nosuch names a file of that "
                "name)"},
        BadCase{"period_before_an_option", "--period --mode norm",
                "option --period is missing its value: --mode is an option"},
        // A file's name that ends in /.
        BadCase{"dvm_log_a_folders_name", "--dvm-log logs/", "--dvm-log logs/: a folder's name (it ends in /), not a file's"},
        BadCase{"wire_trace_a_folders_name", "--wire-trace traces/,max=4K",
                "--wire-trace traces/: a folder's name (it ends in /), not a file's"},
        BadCase{"keys_file_a_folders_name", "--keys-file scripts/",
                "--keys-file scripts/: a folder's name (it ends in /), not a file's"},
        // Enumerated values.
        BadCase{"unit", "--unit parallel", "bad value for --unit: parallel (sim, none or hw)"},
        BadCase{"display", "--display=tv", "bad value for --display: tv (terminal, window or none)"},
        BadCase{"range", "--range 5", "bad value for --range: 5 (12, 6 or 2.4)"},
        BadCase{"mode", "--mode normal", "bad value for --mode: normal (continous, single or norm)"},
        BadCase{"mode_cut_short", "--mode contin", "bad value for --mode: contin (continous, single or norm)"},
        // The simulated unit's input.
        BadCase{"signal_kind", "--signal bogus",
                "bad --signal kind: 'bogus' (sine, square, triangle, sawtooth, dc, noise or file=PATH)"},
        BadCase{"signal_key", "--signal sine,speed=2",
                "bad --signal key: 'speed=2' (freq=HZ, amp=V, offset=V or noise=V)"},
        BadCase{"signal_file_key", "--signal file=tone.wav,speed=2",
                "bad --signal key: 'speed=2' (loop=0|1, amp=V or offset=V)"},
        BadCase{"signal_file_loop", "--signal file=tone.wav,loop=2", "bad --signal value for loop: '2' (0 or 1)"},
        BadCase{"signal_file_without_a_path", "--unit none --signal file=", "bad --signal file: no path after file="},
        BadCase{"signal_number", "--signal sine,freq=x", "bad --signal number for freq: 'x'"},
        BadCase{"signal_without_the_sim", "--unit none --signal sine,amp=", "bad --signal number for amp: ''"},
        // Numbers.
        BadCase{"record_max_zero", "--record-max 0", "bad value for --record-max: 0" FRAMES_FORM},
        BadCase{"record_max_negative", "--record-max -3", "bad value for --record-max: -3" FRAMES_FORM},
        BadCase{"record_max_word", "--record-max ten", "bad value for --record-max: ten" FRAMES_FORM},
        BadCase{"record_max_too_many", "--record-max 1234567890", "bad value for --record-max: 1234567890" FRAMES_FORM},
        BadCase{"period_low", "--period 59", "bad value for --period: 59" PERIOD_FORM},
        BadCase{"period_high", "--period 268", "bad value for --period: 268" PERIOD_FORM},
        BadCase{"period_word", "--period 60us", "bad value for --period: 60us" PERIOD_FORM},
        BadCase{"wire_trace_unit", "--wire-trace t.vcd,max=5Q", "bad value for --wire-trace: t.vcd,max=5Q" TRACE_FORM},
        BadCase{"wire_trace_small", "--wire-trace t.vcd,max=1K", "bad value for --wire-trace: t.vcd,max=1K" TRACE_FORM},
        BadCase{"wire_trace_no_size", "--wire-trace t.vcd,max=", "bad value for --wire-trace: t.vcd,max=" TRACE_FORM},
        BadCase{"wire_trace_no_file", "--wire-trace ,max=1M", "bad value for --wire-trace: ,max=1M" TRACE_FORM},
        // The trigger.
        BadCase{"trigger_slope", "--trigger 0.5,up", "bad value for --trigger: 0.5,up" TRIGGER_FORM},
        BadCase{"trigger_position", "--trigger 0.5,-,8", "bad value for --trigger: 0.5,-,8" TRIGGER_FORM},
        BadCase{"trigger_level", "--trigger high", "bad value for --trigger: high" TRIGGER_FORM},
        BadCase{"trigger_no_level", "--trigger ,+", "bad value for --trigger: ,+" TRIGGER_FORM},
        BadCase{"trigger_exponent", "--trigger 1e3", "bad value for --trigger: 1e3" TRIGGER_FORM},
        BadCase{"trigger_beyond_a_float", "--trigger 99999999999999999999999999999999999999999999999999",
                "bad value for --trigger: 99999999999999999999999999999999999999999999999999" TRIGGER_FORM},
        BadCase{"trigger_infinite", "--trigger inf", "bad value for --trigger: inf" TRIGGER_FORM},
        BadCase{"trigger_not_a_number", "--trigger nan", "bad value for --trigger: nan" TRIGGER_FORM},
        BadCase{"trigger_comma_at_the_end", "--trigger 0.5,", "bad value for --trigger: 0.5," TRIGGER_FORM},
        BadCase{"trigger_four_parts", "--trigger 0.5,+,1,2", "bad value for --trigger: 0.5,+,1,2" TRIGGER_FORM},
        BadCase{"trigger_slope_after_the_position", "--trigger 1,5,+", "bad value for --trigger: 1,5,+" TRIGGER_FORM},
        BadCase{"trigger_decimal_comma", "--trigger 1,5",
                "bad value for --trigger: 1,5 (a position comes after the slope, 1,+,5; a decimal takes a point, "
                "1.5)"},
        // Key scripts.
        BadCase{"keys_unknown_key", "--keys 'F6 60 Enter F13'", "bad --keys: unknown key: F13"},
        BadCase{"keys_bad_wait", "--keys 'F1 wait=2s Esc'", "bad --keys: bad wait: wait=2s (wait=SECONDS)"},
        BadCase{"keys_bad_timeout", "--keys 'timeout=x F10'", "bad --keys: bad timeout: timeout=x (timeout=SECONDS)"},
        BadCase{"keys_empty_wait_for", "--keys 'wait-for=\"\" F10'",
                "bad --keys: bad wait-for: wait-for=\"\" (wait-for=\"TEXT\")"},
        BadCase{"keys_unclosed_quote", "--keys 'wait-for=\"MODE norm F10'",
                "bad --keys: unclosed quote in wait-for=\"MODE norm F10"},
        BadCase{"keys_no_space_after_a_quote", "--keys '\"ab\"c'", "bad --keys: no space after the quote in \"ab\"c"},
        // A file the system refuses: its reason, and no pointer to --help.
        BadCase{"keys_file_missing", "--keys-file /nonexistent/s.keys",
                "--keys-file /nonexistent/s.keys: No such file or directory", false}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// The answers that end a run at once, into a full disk and past the shell's
// size limit (the signal that limit sends is no way out): nothing written is
// a failure, said on standard error, and status 1.
struct Answer {
    const char* name;
    const char* option;
};

class UnwrittenAnswer : public testing::TestWithParam<Answer> {};

TEST_P(UnwrittenAnswer, IsStatusOneWithTheReason) {
    const std::string run = std::string(VELKOR_BINARY) + " " + GetParam().option + " </dev/null";
    ShellRun full = run_shell(run + " 2>&1 >/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, "velkor: cannot write the answer to standard output: No space left on device\n");
    test::WorkDir dir(nullptr);
    ShellRun limited = run_shell("cd " + shell_quote(dir.path()) + " && (ulimit -f 0; " + run + " 2>&1 >answer)");
    EXPECT_EQ(limited.status, 1);
    EXPECT_EQ(limited.out, "velkor: cannot write the answer to standard output: File too large\n");
    // And with room, the whole answer and 0.
    ShellRun room = run_shell("cd " + shell_quote(dir.path()) + " && " + run + " >answer");
    EXPECT_EQ(room.status, 0);
    EXPECT_FALSE(slurp(dir.file("answer")).empty());
}

INSTANTIATE_TEST_SUITE_P(Options, UnwrittenAnswer,
                         testing::Values(Answer{"help", "--help"}, Answer{"version", "--version"},
                                         Answer{"help_options", "--help-options"},
                                         Answer{"list_ports", "--list-ports"}),
                         [](const testing::TestParamInfo<Answer>& i) { return std::string(i.param.name); });

// The line of the file that holds the bad step; comments are no steps.
TEST(Options, ABadKeysFileNamesItsLine) {
    // A directory of its own: another run of the suite may be at this test too.
    test::WorkDir dir(nullptr);
    std::string path = dir.file("bad.keys");
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("# the voltmeter for a second\nF1 wait=1 # \"quoted # not a comment\"\nEscape F10\n", f);
    std::fclose(f);
    ShellRun r = velkor("--keys-file " + path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(first_line(r.out), "velkor: bad --keys-file " + path + " line 3: unknown key: Escape");
}

TEST(Options, NotATerminalIsOneLineAndStatusTwo) {
    ShellRun r = velkor("--unit none");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "velkor: standard input and output must be a terminal (see --help)\n");
}

}  // namespace
}  // namespace velkor::test

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/names.h"

namespace velkor::test {
namespace {

struct Result {
    int status;
    std::string out;  // stdout and stderr together
};

Result velkor(const std::string& args) {
    std::string cmd = std::string(VELKOR_BINARY) + " " + args + " < /dev/null 2>&1";
    Result r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(Options, HelpAndVersion) {
    Result help = velkor("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(first_line(help.out), "usage: velkor [options]");
    Result version = velkor("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "velkor " VELKOR_VERSION "\n");
}

struct BadCase {
    const char* args;
    const char* line;
};

class BadOptions : public testing::TestWithParam<BadCase> {};

TEST_P(BadOptions, OneLineNamingItThenUsageAndStatusTwo) {
    Result r = velkor(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(first_line(r.out), GetParam().line);
    EXPECT_NE(r.out.find("usage: velkor"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadOptions,
    testing::Values(BadCase{"--bogus", "velkor: unknown option: --bogus"},
                    BadCase{"extra", "velkor: unknown option: extra"},
                    BadCase{"--unit parallel", "velkor: bad value for --unit: parallel (sim, none or hw)"},
                    BadCase{"--display=tv", "velkor: bad value for --display: tv (terminal or window)"},
                    BadCase{"--range 5", "velkor: bad value for --range: 5 (12, 6 or 2.4)"},
                    BadCase{"--save", "velkor: option --save needs a value"},
                    BadCase{"--help=yes", "velkor: option --help takes no value"}),
    [](const auto& i) { return case_name(i.param.args); });

TEST(Options, NotATerminalIsOneLineAndStatusTwo) {
    Result r = velkor("--unit none");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "velkor: standard input and output must be a terminal (see --help)\n");
}

}  // namespace
}  // namespace velkor::test

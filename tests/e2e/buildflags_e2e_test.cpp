// A compiler newer than ours meets velkor's sources with a warning we never
// saw: a plain CMake build (as a user or a distribution makes, and the
// package) still builds, saying the warning; with VELKOR_WERROR, as make
// test and CI build, the warning fails the build. The new warning is
// stood in for by a built-in macro given again on the command line.
#include <gtest/gtest.h>

#include <string>

#include "e2e/installed.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

struct WerrorCase {
    const char* name;
    const char* option;  // added to cmake's command line
    bool fails;
};

class NewWarning : public testing::TestWithParam<WerrorCase> {};

TEST_P(NewWarning, FailsTheBuildOnlyWhereWarningsAreErrors) {
    const WerrorCase& c = GetParam();
    Scratch tree;
    const std::string dir = shell_quote(tree.path());
    ShellRun configure = run_shell("cmake -S " + shell_quote(VELKOR_SOURCE_DIR) + " -B " + dir +
                                   " -DCMAKE_CXX_FLAGS=-D__TIME__=0 " + c.option + " </dev/null 2>&1");
    ASSERT_EQ(configure.status, 0) << configure.out;
    // One object of the program is enough to meet the warning.
    ShellRun build = run_shell("make -C " + dir + " link/capture.cpp.o </dev/null 2>&1");
    EXPECT_NE(build.out.find("\"__TIME__\" redefined"), std::string::npos) << build.out;
    if (c.fails) {
        EXPECT_NE(build.status, 0) << build.out;
        EXPECT_NE(build.out.find("error: \"__TIME__\" redefined"), std::string::npos) << build.out;
    } else {
        EXPECT_EQ(build.status, 0) << build.out;
        EXPECT_NE(build.out.find("warning: \"__TIME__\" redefined"), std::string::npos) << build.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Build, NewWarning,
                         testing::Values(WerrorCase{"PlainCMake", "", false},
                                         WerrorCase{"WerrorOn", "-DVELKOR_WERROR=ON", true}),
                         [](const testing::TestParamInfo<WerrorCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test

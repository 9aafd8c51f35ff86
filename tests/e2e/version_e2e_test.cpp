// --version, as a bug report sends it: the version, the revision built
// from, the libraries built against, each module's only when it loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "e2e/installed.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

namespace fs = std::filesystem;

TEST(Version, NamesTheRevisionItWasBuiltFrom) {
    ShellRun version = run_shell(std::string(VELKOR_BINARY) + " --version </dev/null 2>&1");
    ASSERT_EQ(version.status, 0) << version.out;
    const std::string first = lines_of(version.out).at(0);
    const std::string git = "git -C " + shell_quote(VELKOR_SOURCE_DIR) + " ";
    if (run_shell(git + "rev-parse --git-dir >/dev/null 2>&1").status != 0) {
        EXPECT_EQ(first, "velkor " VELKOR_VERSION);
        return;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first, m, std::regex(R"(velkor (\S+) \(git ([0-9a-f]{7,40})(-dirty)?\))")))
        << first;
    EXPECT_EQ(m[1].str(), VELKOR_VERSION);
    // A commit of this repository (the tree may have moved on since).
    EXPECT_EQ(run_shell(git + "cat-file -e " + m[2].str() + "^{commit} 2>&1").status, 0) << first;
}

TEST(Version, NamesTheLibrariesBuiltAgainst) {
    ShellRun version = run_shell(std::string(VELKOR_BINARY) + " --version </dev/null 2>&1");
    ASSERT_EQ(version.status, 0) << version.out;
    const std::string num = R"([0-9]+(\.[0-9]+)+( \(running [0-9.]+\))?)";
    EXPECT_TRUE(std::regex_match(lines_of(version.out).at(1), std::regex("built with ncurses " + num + ", libieee1284 " +
                                                                         num + ", libpng " + num + ", zlib " + num)))
        << version.out;
    EXPECT_TRUE(std::regex_match(lines_of(version.out).at(2), std::regex(".*velkor-window.so: SDL2 " + num)))
        << version.out;
    EXPECT_TRUE(std::regex_match(lines_of(version.out).at(3),
                                 std::regex(".*velkor-formats.so: libsndfile " + num)))
        << version.out;
}

// A copy of the binary alone still tells its own; for each module, that it
// did not load and why, and the status is still 0.
TEST(Version, OfACopyAloneSaysTheModulesDidNotLoad) {
    Scratch dir;
    fs::create_directories(dir.path() + "/app");
    fs::copy_file(VELKOR_BINARY, dir.path() + "/app/velkor");
    ShellRun version = run_shell(shell_quote(dir.path() + "/app/velkor") + " --version </dev/null 2>&1");
    EXPECT_EQ(version.status, 0) << version.out;
    auto lines = lines_of(version.out);
    ASSERT_EQ(lines.size(), 4u) << version.out;
    EXPECT_TRUE(lines[1].starts_with("built with ncurses ")) << version.out;
    for (auto [line, what, file] : {std::tuple{2, "window module", "velkor-window.so"},
                                    std::tuple{3, "formats module", "velkor-formats.so"}})
        EXPECT_EQ(lines[line], std::string(what) + ": not loaded (cannot find the " + what + " " + file + " beside " +
                                   dir.path() + "/app/velkor or in " + dir.path() + "/lib/velkor)");
}

}  // namespace
}  // namespace velkor::test

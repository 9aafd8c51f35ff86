// The Debian package, made as make deb makes it (CPack's DEB generator in
// this build tree): the files make install writes, under /usr; the
// libraries as dependencies and nothing the tests use; no lintian error;
// and its velkor runs where dpkg-deb unpacks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/installed.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

namespace fs = std::filesystem;

struct Package {
    Scratch scratch;
    std::string deb, log;
    Package() {
        ShellRun r = run_locked("cd " + shell_quote(build_dir()) + " && cpack -G DEB -B " +
                                shell_quote(scratch.path()));
        log = r.out;
        for (const auto& e : fs::directory_iterator(scratch.path()))
            if (e.path().extension() == ".deb") deb = e.path().string();
        if (r.status != 0) deb.clear();
    }
    std::string field(const std::string& name) const {
        ShellRun r = run_shell("dpkg-deb -f " + shell_quote(deb) + " " + name + " 2>&1");
        return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
    }
};

TEST(Package, HoldsTheFilesMakeInstallWritesUnderUsr) {
    Package p;
    ASSERT_FALSE(p.deb.empty()) << p.log;
    EXPECT_EQ(fs::path(p.deb).filename().string().rfind("velkor_" VELKOR_VERSION "_", 0), 0u) << p.deb;
    ShellRun contents = run_shell("dpkg-deb --contents " + shell_quote(p.deb) + " 2>&1");
    ASSERT_EQ(contents.status, 0) << contents.out;
    std::vector<std::string> files;
    for (const std::string& line : lines_of(contents.out)) {
        if (line.empty() || line[0] == 'd') continue;  // a directory
        auto at = line.find(" ./");
        ASSERT_NE(at, std::string::npos) << line;
        std::string path = line.substr(at + 3);
        path = path.substr(0, path.find(" -> "));
        ASSERT_TRUE(path.starts_with("usr/")) << line;
        files.push_back(path.substr(4));
    }
    std::sort(files.begin(), files.end());
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    EXPECT_EQ(files, tree.manifest());
}

TEST(Package, DependsOnTheLibrariesAloneAndRecommendsTheTools) {
    Package p;
    ASSERT_FALSE(p.deb.empty()) << p.log;
    const std::string depends = p.field("Depends");
    for (const char* lib : {"libncursesw6", "libieee1284-3", "libpng16-16", "libsdl2-2.0-0", "zlib1g", "libsndfile1"})
        EXPECT_NE(depends.find(lib), std::string::npos) << lib << " not in " << depends;
    EXPECT_EQ(depends.find("libzip"), std::string::npos) << depends;
    for (const char* tool : {"gtest", "gmock", "benchmark", "fuse", "tmux", "xvfb", "sox", "sigrok", "pulseview",
                             "gnuplot", "gtkwave", "lintian", "mandoc"})
        EXPECT_EQ(depends.find(tool), std::string::npos) << tool << " in " << depends;
    EXPECT_EQ(p.field("Recommends"), "sigrok-cli, pulseview, gnuplot");
    EXPECT_EQ(p.field("Package"), "velkor");
    EXPECT_EQ(p.field("Version"), VELKOR_VERSION);
    // The changelog's last entry is this version's.
    ShellRun changelog = run_shell("dpkg-deb --fsys-tarfile " + shell_quote(p.deb) +
                                   " | tar -xOf - ./usr/share/doc/velkor/changelog.gz | zcat | head -n 1");
    EXPECT_EQ(changelog.out.rfind("velkor (" VELKOR_VERSION ") ", 0), 0u) << changelog.out;
}

// Errors fail; the warnings and notes it may give are said in
// docs/install.md, and printed here.
TEST(Package, LintianFindsNoError) {
    Package p;
    ASSERT_FALSE(p.deb.empty()) << p.log;
    ShellRun lint = run_shell("lintian --fail-on error " + shell_quote(p.deb) + " </dev/null 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.out;
    for (const std::string& line : lines_of(lint.out)) {
        EXPECT_FALSE(line.starts_with("E: ")) << line;
        // The modules are velkor's own, never on the loader's path.
        EXPECT_EQ(line.find("ldconfig"), std::string::npos) << line;
    }
    std::printf("%s", lint.out.c_str());
}

// Unpacked into a scratch folder and run from elsewhere, the packaged
// velkor finds the packaged modules: it tells their versions, and replays
// an audio file through the formats module up to where it needs a
// terminal.
TEST(Package, ItsVelkorRunsWhereItIsUnpacked) {
    Package p;
    ASSERT_FALSE(p.deb.empty()) << p.log;
    const std::string root = p.scratch.path() + "/root";
    ShellRun x = run_shell("dpkg-deb -x " + shell_quote(p.deb) + " " + shell_quote(root) + " 2>&1");
    ASSERT_EQ(x.status, 0) << x.out;
    const std::string velkor = root + "/usr/bin/velkor";
    Scratch elsewhere;
    const std::string cd = "cd " + shell_quote(elsewhere.path()) + " && ";
    ShellRun version = run_shell(cd + shell_quote(velkor) + " --version </dev/null 2>&1");
    EXPECT_EQ(version.status, 0) << version.out;
    EXPECT_NE(version.out.find("window module " + root + "/usr/lib/velkor/velkor-window.so: SDL2 "), std::string::npos)
        << version.out;
    EXPECT_NE(version.out.find("formats module " + root + "/usr/lib/velkor/velkor-formats.so: libsndfile "),
              std::string::npos)
        << version.out;
    // The systemd units of its documents run the binary it installs, and
    // systemd takes them (their binary found where the package was unpacked).
    for (const std::string name : {"velkor-dvm-log.service", "velkor-metrics.service"}) {
        SCOPED_TRACE(name);
        const std::string unit = slurp(root + "/usr/share/doc/velkor/docs/" + name);
        EXPECT_EQ(exec_start(unit), "/usr/bin/velkor") << unit;
        ShellRun verify = verify_unit(replaced(unit, "\nExecStart=/usr/bin/velkor ", "\nExecStart=" + velkor + " "),
                                      elsewhere.path(), name);
        EXPECT_EQ(verify.status, 0) << verify.out;
        EXPECT_EQ(verify.out, "");
    }
    ShellRun tone = run_shell(cd + "sox -n -r 8000 -c 1 tone.wav synth 0.1 sine 50 2>&1");
    ASSERT_EQ(tone.status, 0) << tone.out;
    ShellRun replay = run_shell(cd + shell_quote(velkor) + " --signal file=tone.wav </dev/null 2>&1");
    EXPECT_EQ(replay.status, 2) << replay.out;
    EXPECT_EQ(replay.out, "velkor: standard input and output must be a terminal (see --help)\n");
}

}  // namespace
}  // namespace velkor::test

// The modules: the window (SDL2) and the audio files (libsndfile). The
// program itself links none of those libraries, finds each module next to its
// own real path or in ../lib/velkor/ from it (an installed tree) wherever that
// is, and a module missing or broken there ends the run that needs it with one
// line naming it and status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include "support/shell.h"

namespace velkor::test {
namespace {

namespace fs = std::filesystem;

using Shell = ShellRun;

// Runs a command line under sh, stdin from /dev/null; stdout only.
Shell sh(const std::string& cmd) { return run_shell("(" + cmd + ") </dev/null"); }

TEST(Modules, OnlyTheModulesLinkTheirLibraries) {
    Shell program = sh(std::string("ldd ") + VELKOR_BINARY);
    ASSERT_EQ(program.status, 0) << program.out;
    for (const char* lib : {"libSDL2", "libzip", "libsndfile", "libcrypto", "libFLAC", "libvorbis"})
        EXPECT_EQ(program.out.find(lib), std::string::npos) << lib << " in\n" << program.out;
    Shell window = sh(std::string("ldd ") + VELKOR_WINDOW_MODULE);
    EXPECT_NE(window.out.find("libSDL2"), std::string::npos) << window.out;
    Shell formats = sh(std::string("ldd ") + VELKOR_FORMATS_MODULE);
    EXPECT_NE(formats.out.find("libsndfile"), std::string::npos) << formats.out;
    // A replayed audio file maps no zip library nor what it pulls in.
    for (const char* lib : {"libzip", "libcrypto", "libbz2"})
        EXPECT_EQ(formats.out.find(lib), std::string::npos) << lib << " in\n" << formats.out;
}

// A shared library this process has loaded, that is no module of ours.
std::string some_other_library() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        auto at = line.find('/');
        if (at != std::string::npos && line.find("libpng", at) != std::string::npos) return line.substr(at);
    }
    return "";
}

enum class Module { Missing, NotALibrary, Truncated, NoEntryPoint, Real };

// Where the copy of the program and its module stand: side by side; as an
// installed tree (bin/velkor, lib/velkor/); that tree started through a
// symbolic link from elsewhere; side by side with a stale tree's module
// also in ../lib/velkor/, which the one beside overrides.
enum class Layout { Beside, Installed, LinkedToInstalled, BesideOverInstalled };

struct ModuleCase {
    std::string name;
    bool window;  // else the formats module
    Module module;
    Layout layout = Layout::Beside;
};

class ModulePlace : public testing::TestWithParam<ModuleCase> {
protected:
    // A copy of the program in a directory of its own, with the module as
    // the case has it, run so that it needs the module: for the window with
    // no display to open, or replaying an audio file with no terminal to
    // show it on.
    std::string run() {
        const ModuleCase& c = GetParam();
        char tmpl[] = "/tmp/velkor-module-XXXXXX";
        if (!mkdtemp(tmpl)) return "";
        dir = tmpl;
        // Always one level down, so that ../lib/velkor/ is inside the test's
        // own directory.
        const bool installed = c.layout == Layout::Installed || c.layout == Layout::LinkedToInstalled;
        const std::string bin = dir + (installed ? "/bin" : "/app");
        const std::string libdir = installed ? dir + "/lib/velkor" : bin;
        fs::create_directories(bin);
        fs::create_directories(libdir);
        if (c.layout == Layout::BesideOverInstalled) {
            fs::create_directories(dir + "/lib/velkor");
            for (const char* m : {VELKOR_WINDOW_MODULE, VELKOR_FORMATS_MODULE})
                std::ofstream(dir + "/lib/velkor/" + fs::path(m).filename().string()) << "stale\n";
        }
        fs::copy_file(VELKOR_BINARY, bin + "/velkor");
        run_as = bin + "/velkor";
        if (c.layout == Layout::LinkedToInstalled) {
            fs::create_directories(dir + "/elsewhere");
            fs::create_symlink(run_as, dir + "/elsewhere/velkor");
            run_as = dir + "/elsewhere/velkor";
        }
        std::string real = c.window ? VELKOR_WINDOW_MODULE : VELKOR_FORMATS_MODULE;
        module = libdir + "/" + fs::path(real).filename().string();
        what = c.window ? "window module " : "formats module ";
        switch (c.module) {
        case Module::Missing: break;
        case Module::NotALibrary: std::ofstream(module) << "not a library\n"; break;
        case Module::Truncated: {
            std::string whole = slurp(real);
            std::ofstream(module, std::ios::binary) << whole.substr(0, whole.size() / 3);
            break;
        }
        case Module::NoEntryPoint: fs::copy_file(some_other_library(), module); break;
        case Module::Real: fs::copy_file(real, module); break;
        }
        std::string args = "--display window";
        if (!c.window) {
            Shell made = sh("cd " + dir + " && sox -n -r 8000 -c 1 tone.wav synth 0.1 sine 50 2>&1");
            EXPECT_EQ(made.status, 0) << made.out;
            args = "--signal file=" + dir + "/tone.wav";
        }
        Shell ran = sh("cd " + dir + " && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + run_as + " " + args +
                       " 2>stderr >/dev/null; echo $?");
        status = std::atoi(ran.out.c_str());
        return slurp(dir + "/stderr");
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    std::string dir, module, what, run_as;
    int status = -1;
};

TEST_P(ModulePlace, EndsWithOneLineAndStatusTwo) {
    std::string err = run();
    EXPECT_EQ(status, 2) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    if (GetParam().module == Module::Real) {
        // Loaded from beside the copy, it did its part: the line is about
        // what comes next, the display or the terminal.
        EXPECT_NE(err.find(GetParam().window ? "display" : "terminal"), std::string::npos) << err;
        EXPECT_EQ(err.find("module"), std::string::npos) << err;
    } else if (GetParam().module == Module::Missing) {
        // Both places named, the installed one as it is, with no "..".
        const std::string file = fs::path(module).filename().string();
        EXPECT_NE(err.find("cannot find the " + what + file + " beside "), std::string::npos) << err;
        EXPECT_NE(err.find(" or in " + dir + "/lib/velkor\n"), std::string::npos) << err;
    } else {
        EXPECT_NE(err.find(what + module), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModulePlace,
                         testing::Values(ModuleCase{"WindowMissing", true, Module::Missing},
                                         ModuleCase{"WindowNotALibrary", true, Module::NotALibrary},
                                         ModuleCase{"WindowTruncated", true, Module::Truncated},
                                         ModuleCase{"WindowWithoutEntryPoint", true, Module::NoEntryPoint},
                                         ModuleCase{"WindowLoadsButNoDisplay", true, Module::Real},
                                         ModuleCase{"FormatsMissing", false, Module::Missing},
                                         ModuleCase{"FormatsNotALibrary", false, Module::NotALibrary},
                                         ModuleCase{"FormatsTruncated", false, Module::Truncated},
                                         ModuleCase{"FormatsWithoutEntryPoint", false, Module::NoEntryPoint},
                                         ModuleCase{"FormatsReadTheFileButNoTerminal", false, Module::Real},
                                         ModuleCase{"WindowInstalled", true, Module::Real, Layout::Installed},
                                         ModuleCase{"FormatsInstalled", false, Module::Real, Layout::Installed},
                                         ModuleCase{"WindowInstalledMissing", true, Module::Missing, Layout::Installed},
                                         ModuleCase{"WindowInstalledTruncated", true, Module::Truncated, Layout::Installed},
                                         ModuleCase{"FormatsThroughALink", false, Module::Real, Layout::LinkedToInstalled},
                                         ModuleCase{"WindowThroughALink", true, Module::Real, Layout::LinkedToInstalled},
                                         ModuleCase{"FormatsBesideOverAStaleInstall", false, Module::Real,
                                                    Layout::BesideOverInstalled}),
                         [](const testing::TestParamInfo<ModuleCase>& i) { return i.param.name; });

// The binary copied into a folder under a sticky folder that anyone may
// write (as /tmp), where another user has made ../lib/velkor/ and put a
// module there: replaying a recording would run their code as the user who
// replays it. It is refused in one line naming the folder, and the same tree
// made the user's own loads. That other user, as the running one, loads the
// tree that is theirs.
class PlantedModule : public testing::Test {
protected:
    static constexpr const char* other = "54321";
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
        char tmpl[] = "/tmp/velkor-planted-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        // The module readable by the other user, from a folder of root's.
        Shell made = sh("cd " + shell_quote(dir) + " && chmod 1777 . && mkdir x src && chmod 0755 x src && cp " +
                        VELKOR_BINARY + " x/velkor && cp " + VELKOR_FORMATS_MODULE +
                        " src/ && chmod 0644 src/velkor-formats.so && sox -n -r 8000 -c 1 t.wav synth 0.1 sine 50 && "
                        "chmod 0644 t.wav 2>&1");
        ASSERT_EQ(made.status, 0) << made.out;
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Shell text as the other user, with none of root's groups.
    std::string as_other(const std::string& cmd) const {
        return std::string("setpriv --reuid=") + other + " --regid=" + other + " --clear-groups sh -c " +
               shell_quote("cd " + shell_quote(dir) + " && " + cmd);
    }
    // Replays t.wav with the velkor given; its status and standard error.
    std::pair<int, std::string> replay(const std::string& prefix, const std::string& velkor) const {
        Shell ran = sh(prefix + "sh -c " +
                       shell_quote("cd " + shell_quote(dir) + " && timeout -k 2 60 " + velkor +
                                   " --signal file=t.wav 2>&1 >/dev/null; echo \"status $?\""));
        const auto at = ran.out.rfind("status ");
        if (at == std::string::npos) return {-1, ran.out};
        return {std::atoi(ran.out.c_str() + at + 7), ran.out.substr(0, at)};
    }
    std::string dir;
};

TEST_F(PlantedModule, AnotherUsersModuleIsRefusedAndTheUsersOwnLoads) {
    Shell planted = sh(as_other("mkdir -p lib/velkor && cp src/velkor-formats.so lib/velkor/ && "
                                "chmod 0755 lib lib/velkor lib/velkor/velkor-formats.so 2>&1"));
    ASSERT_EQ(planted.status, 0) << planted.out;
    auto [status, err] = replay("", dir + "/x/velkor");
    EXPECT_EQ(status, 2) << err;
    EXPECT_EQ(err, "velkor: t.wav: cannot load the formats module " + dir + "/lib/velkor/velkor-formats.so: its folder " +
                       dir + "/lib: another user owns it (uid " + other + ")\n");
    // The very same files, made root's: the module loads, and the run goes
    // on to want a terminal.
    ASSERT_EQ(sh("chown -R 0:0 " + shell_quote(dir + "/lib")).status, 0);
    std::tie(status, err) = replay("", dir + "/x/velkor");
    EXPECT_EQ(status, 2) << err;
    EXPECT_NE(err.find("terminal"), std::string::npos) << err;
    EXPECT_EQ(err.find("module"), std::string::npos) << err;
}

TEST_F(PlantedModule, TheRunningUsersOwnTreeUnderAStickyFolderLoads) {
    // The other user's own copy of the binary and its module, under the
    // sticky folder: theirs to run, and root's module above is trusted too.
    Shell own = sh(as_other("mkdir mine && cp x/velkor src/velkor-formats.so mine/ 2>&1"));
    ASSERT_EQ(own.status, 0) << own.out;
    const std::string setpriv =
        std::string("setpriv --reuid=") + other + " --regid=" + other + " --clear-groups ";
    auto [status, err] = replay(setpriv, dir + "/mine/velkor");
    EXPECT_EQ(status, 2) << err;
    EXPECT_NE(err.find("terminal"), std::string::npos) << err;
    EXPECT_EQ(err.find("module"), std::string::npos) << err;
    // Root's module is no one else's to plant, but one of root's own folders
    // made the other user's would be: refused to root.
    ASSERT_EQ(sh("cp " + shell_quote(dir + "/src/velkor-formats.so") + " " + shell_quote(dir + "/x/")).status, 0);
    ASSERT_EQ(sh("chown " + std::string(other) + " " + shell_quote(dir + "/x")).status, 0);
    std::tie(status, err) = replay("", dir + "/x/velkor");
    EXPECT_EQ(status, 2) << err;
    EXPECT_EQ(err, "velkor: t.wav: cannot load the formats module " + dir + "/x/velkor-formats.so: its folder " + dir +
                       "/x: another user owns it (uid " + other + ")\n");
}

}  // namespace
}  // namespace velkor::test

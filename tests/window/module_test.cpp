// The window presenter as a module beside the executable: the program itself
// links no SDL, finds the module next to itself wherever it is, and a module
// missing or broken there ends the run with one line naming it and status 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "process.h"
#include "workdir.h"

namespace velkor::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(WindowModule, OnlyTheModuleLinksSdl) {
    Ran program = run_command({"/usr/bin/ldd", VELKOR_BINARY}, environment_without({}));
    ASSERT_EQ(program.status, 0) << program.out;
    EXPECT_EQ(program.out.find("libSDL2"), std::string::npos) << program.out;
    Ran module = run_command({"/usr/bin/ldd", VELKOR_WINDOW_MODULE}, environment_without({}));
    ASSERT_EQ(module.status, 0) << module.out;
    EXPECT_NE(module.out.find("libSDL2"), std::string::npos) << module.out;
}

// A shared library this process has loaded, that is no window module.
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

struct ModuleCase {
    std::string name;
    Module module;
};

class ModuleBeside : public testing::TestWithParam<ModuleCase> {
protected:
    // A copy of the program in a directory of its own, with the module as
    // the case has it, run for the window with no display to open.
    std::string run() {
        dir = fresh_dir("module");
        fs::copy_file(VELKOR_BINARY, dir + "/velkor");
        module = dir + "/velkor-window.so";
        switch (GetParam().module) {
        case Module::Missing: break;
        case Module::NotALibrary: std::ofstream(module) << "not a library\n"; break;
        case Module::Truncated: {
            std::string whole = read_file(VELKOR_WINDOW_MODULE);
            std::ofstream(module, std::ios::binary) << whole.substr(0, whole.size() / 3);
            break;
        }
        case Module::NoEntryPoint: fs::copy_file(some_other_library(), module); break;
        case Module::Real: fs::copy_file(VELKOR_WINDOW_MODULE, module); break;
        }
        Child c({{dir + "/velkor", "--display", "window"},
                 environment_without({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}),
                 dir, "", dir + "/stderr", -1});
        status = c.wait_for(10s);
        return read_file(dir + "/stderr");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir, module;
    std::optional<int> status;
};

TEST_P(ModuleBeside, EndsWithOneLineAndStatusTwo) {
    std::string err = run();
    EXPECT_EQ(status, std::optional<int>(2)) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    if (GetParam().module == Module::Real) {
        // Loaded from beside the copy: the line is the window's own.
        EXPECT_NE(err.find("display"), std::string::npos) << err;
        EXPECT_EQ(err.find("module"), std::string::npos) << err;
    } else {
        EXPECT_NE(err.find("window module " + module), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Window, ModuleBeside,
                         testing::Values(ModuleCase{"Missing", Module::Missing},
                                         ModuleCase{"NotALibrary", Module::NotALibrary},
                                         ModuleCase{"Truncated", Module::Truncated},
                                         ModuleCase{"NoEntryPoint", Module::NoEntryPoint},
                                         ModuleCase{"RealButNoDisplay", Module::Real}),
                         [](const testing::TestParamInfo<ModuleCase>& i) { return i.param.name; });

}  // namespace
}  // namespace velkor::test

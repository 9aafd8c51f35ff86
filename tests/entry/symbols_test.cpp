// Who may call whom, as the linker sees it. The program and its modules each
// define their own names: the program reaches a module only through the
// table it looks up in it, so no name may be defined in both (a same-named
// definition would let the dynamic linker bind either one, and which one is
// used would hang on link flags). And the process entry wires the rest:
// nothing under it calls it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"

namespace velkor::test {
namespace {

// Names that are the same in every ELF file and are no code of ours: the
// linker's own section boundaries and the init/fini stubs. Weak definitions
// (nm's W and V: inline functions, template instantiations, vtables and
// typeinfo of classes both sides see) and unique ones (u: the static locals
// of such inline functions) are left out below: the C++ ABI makes them
// identical copies that the dynamic linker folds into one.
const std::set<std::string> linker_names{"__bss_start", "_edata", "_end", "_init", "_fini"};

// The strong global definitions of a file (nm's T, D, B, R, i, ...), by
// their mangled names.
std::set<std::string> strong_definitions(const std::string& file) {
    ShellRun nm = run_shell("nm --defined-only --extern-only " + shell_quote(file) + " 2>/dev/null </dev/null");
    EXPECT_EQ(nm.status, 0) << file;
    std::set<std::string> names;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        if (type == "W" || type == "V" || type == "u" || linker_names.count(name)) continue;
        names.insert(name);
    }
    return names;
}

// The names a library's objects use and do not define themselves.
std::set<std::string> undefined_names(const std::string& file) {
    ShellRun nm = run_shell("nm --undefined-only " + shell_quote(file) + " 2>/dev/null </dev/null");
    EXPECT_EQ(nm.status, 0) << file;
    std::set<std::string> names;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string type, name;
        if (fields >> type >> name && (type == "U" || type == "w")) names.insert(name);
    }
    return names;
}

struct ExportCase {
    const char* name;
    const char* file;
    const char* own;  // a name the module defines and the program must not
};

class ModuleNames : public testing::TestWithParam<ExportCase> {};

TEST_P(ModuleNames, NoneIsDefinedInTheProgramToo) {
    const std::set<std::string> program = strong_definitions(VELKOR_BINARY);
    const std::set<std::string> module = strong_definitions(GetParam().file);
    // What the check reads is there: the program's entry point, the module's own.
    ASSERT_TRUE(program.count("main")) << VELKOR_BINARY;
    ASSERT_TRUE(module.count(GetParam().own)) << GetParam().file;
    std::vector<std::string> both;
    for (const std::string& name : module)
        if (program.count(name)) both.push_back(name);
    std::string listed;
    for (const std::string& name : both) listed += "\n  " + name;
    EXPECT_TRUE(both.empty()) << "defined in " << VELKOR_BINARY << " and in " << GetParam().file << ":" << listed;
}

INSTANTIATE_TEST_SUITE_P(
    Symbols, ModuleNames,
    testing::Values(ExportCase{"Formats", VELKOR_FORMATS_MODULE, "velkor_module_formats"},
                    ExportCase{"Window", VELKOR_WINDOW_MODULE, "velkor_window_open"}),
    [](const testing::TestParamInfo<ExportCase>& i) { return std::string(i.param.name); });

struct LayerCase {
    const char* name;
    const char* library;
};

class BelowTheEntry : public testing::TestWithParam<LayerCase> {};

TEST_P(BelowTheEntry, CallsNothingTheEntryDefines) {
    const std::set<std::string> entry = strong_definitions(VELKOR_ENTRY_LIB);
    ASSERT_FALSE(entry.empty()) << VELKOR_ENTRY_LIB;
    const std::set<std::string> used = undefined_names(GetParam().library);
    ASSERT_FALSE(used.empty()) << GetParam().library;
    std::string listed;
    for (const std::string& name : used)
        if (entry.count(name)) listed += "\n  " + name;
    EXPECT_TRUE(listed.empty()) << GetParam().library << " calls into the entry:" << listed;
}

INSTANTIATE_TEST_SUITE_P(Symbols, BelowTheEntry,
                         testing::Values(LayerCase{"Program", VELKOR_PROGRAM_LIB},
                                         LayerCase{"Platform", VELKOR_PLATFORM_LIB},
                                         LayerCase{"RealPort", VELKOR_HW_LIB},
                                         LayerCase{"FormatsModule", VELKOR_FORMATS_MODULE},
                                         LayerCase{"WindowModule", VELKOR_WINDOW_MODULE}),
                         [](const testing::TestParamInfo<LayerCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test

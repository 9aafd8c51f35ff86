#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "link.h"
#include "settings.h"
#include "support/harness.h"
#include "support/snapshot.h"

namespace velkor::test {
namespace {

TEST(Snapshot, ANewHarnessPutsBackWhatTheLastRunChanged) {
    {
        Harness h;
        period = 60;
        triglevel = 1.5f;
        dataport = 0x378;
        data[5] = 0xAB;
        lookup[0] = 0x99;
    }
    Harness h;
    EXPECT_EQ(period, 100);
    EXPECT_EQ(triglevel, 0.0f);
    EXPECT_EQ(dataport, 0x278);
    EXPECT_EQ(data[5], 0);
    EXPECT_EQ(lookup[0], 0);
}

// The program's library as nm lists it: every global it defines with storage
// (data or bss) must be in the snapshot, or a run would inherit it.
TEST(Snapshot, HoldsEveryGlobalTheProgramDefines) {
    std::string cmd = std::string("nm -C --defined-only ") + VELKOR_PROGRAM_LIB;
    std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(nm);
    std::set<std::string> have;
    for (const ProgramGlobal& g : program_globals()) have.insert(g.name);
    std::array<char, 512> line{};
    int seen = 0;
    while (std::fgets(line.data(), line.size(), nm.get())) {
        char type = 0;
        char name[400] = {};
        if (std::sscanf(line.data(), "%*x %c %399[^\n]", &type, name) != 2) continue;
        // Upper case: external. Scratch buffers in unnamed namespaces are
        // written before every use and need no snapshot.
        if (type != 'B' && type != 'D') continue;
        if (std::string(name).starts_with("__")) continue;  // the sanitizer's own markers
        ++seen;
        EXPECT_TRUE(have.count(name)) << name << " is not in the snapshot";
    }
    EXPECT_GT(seen, 0) << "nm listed no globals at all";
}

}  // namespace
}  // namespace velkor::test

// What a run killed in the middle of F8 leaves beside VELKOR.CFG (the new
// content under its temporary name) does not outlive the next run's start,
// unless a run that goes on is writing it now.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "settings.h"
#include "settings/cfgdir.h"
#include "support/harness.h"

namespace velkor::test {
namespace {

class CfgLeftover : public CfgDir, public testing::WithParamInterface<bool> {};

TEST_P(CfgLeftover, GoneAfterTheNextStartUnlessHeld) {
    const bool held = GetParam();
    put("VELKOR.CFG", "378\n");
    put(".VELKOR.CFG.velkor-part", "2");  // cut short by a kill
    int fd = open(".VELKOR.CFG.velkor-part", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (held) {
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    Harness h;
    EXPECT_EQ(h.call([] { rdconfig(); }), 0);
    close(fd);
    EXPECT_EQ(dataport, 0x378);
    std::vector<std::string> expected{"VELKOR.CFG"};
    if (held) expected.insert(expected.begin(), ".VELKOR.CFG.velkor-part");
    EXPECT_EQ(names(), expected);
}

INSTANTIATE_TEST_SUITE_P(Config, CfgLeftover, testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "HeldByARunThatGoesOn" : "LeftByAKilledRun"); });

}  // namespace
}  // namespace velkor::test

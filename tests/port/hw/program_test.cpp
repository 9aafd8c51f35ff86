// The whole program on the hardware backend, the unit's wire replaced by the
// stand-in for libieee1284.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "port/hw/fake1284.h"
#include "keyboard/keywords.h"
#include "port/hw/hwport.h"
#include "settings.h"
#include "support/harness.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

namespace key = plat::key;
using fake1284::bus;
using fake1284::entries;
using Log = std::vector<std::string>;

const char* const missing = "Unit not responding - check cable and port - press any key";

// The program reads and writes VELKOR.CFG in a directory of the test's own.
class Program : public testing::Test {
protected:
    void SetUp() override { fake1284::reset(); }
    // The backend as the process entry makes it, on the ports set up so far.
    void start() {
        testing::internal::CaptureStderr();
        port = plat::make_hw_port(false, error);
        testing::internal::GetCapturedStderr();
        h.plug(port.get());
    }
    void TearDown() override {
        testing::internal::CaptureStderr();
        port.reset();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(bus().misuse, Log{});
    }

    WorkDir dir;  // VELKOR.CFG: 278
    Harness h;
    std::unique_ptr<plat::PortDevice> port;
    std::string error;
};

TEST_F(Program, WithNoPortTheVoltmeterReportsTheUnitMissing) {
    start();
    h.keys.add(key::F1);
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(h.line(0), missing);
    EXPECT_EQ(port->name(), std::string("no parallel port at 0x278 (ports found: none)"));
    EXPECT_EQ(bus().log, Log{});
}

TEST_F(Program, F8MovesTheClaimToTheChosenPort) {
    bus().ports = {fake1284::Port{"parport0", 0x378, "/dev/parport0"},
                   fake1284::Port{"parport1", 0x278, "/dev/parport1"}};
    start();
    // The lines never answer, so each voltmeter run ends in the message.
    for (uint16_t k : {key::F1, key::Enter, key::F8, *key::ascii('1'), key::Enter, key::F1, key::Enter, key::F10})
        h.keys.add(k);
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(port->name(), std::string("hw 0x378 /dev/parport0"));
    EXPECT_EQ(entries("open"), (Log{"open 0x278 excl", "open 0x378 excl"}));
    EXPECT_EQ(entries("release"), Log{"release 0x278"});
    Log data = entries("data");
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.front().substr(0, 10), "data 0x278");
    EXPECT_EQ(data.back().substr(0, 10), "data 0x378");
    // The switch happens between the two voltmeter runs, nowhere else.
    const Log& log = bus().log;
    auto at = [&](const std::string& e) { return std::find(log.begin(), log.end(), e) - log.begin(); };
    EXPECT_LT(at("release 0x278"), at("open 0x378 excl"));
    EXPECT_GT(at("release 0x278"), at(data.front()));

    bus().log.clear();
    testing::internal::CaptureStderr();
    port.reset();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bus().log, (Log{"release 0x378", "close 0x378", "free"}));
}

}  // namespace
}  // namespace velkor::test

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/tmux.h"
#include "support/pngread.h"

namespace velkor::test {
namespace {

// A steady 1.5 V recorded by sigrok's demo device reads 1.50 on the voltmeter.
TEST(EndToEnd, VoltmeterReadsASigrokCapture) {
    TempDir d;
    std::string path = d.file("level.sr");
    std::string make = "sigrok-cli -d demo:analog_channels=1:logic_channels=0 -g A0 --config amplitude=0:offset=1.5 "
                       "--samples 100 -o " + path + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Tmux t("--signal file=" + path);
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F1");
    EXPECT_TRUE(t.wait_for("Range  2.40  A/D reading cf  Voltage   1.50")) << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace velkor::test

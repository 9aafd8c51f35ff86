#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "e2e/tmux.h"

namespace velkor::test {
namespace {

struct Shown {
    double f = 0, vpp = 0;
    bool ok = false;
};

Shown parse(const std::string& status) {
    Shown s;
    size_t at = status.find("f ");
    if (at == std::string::npos) return s;
    s.ok = std::sscanf(status.c_str() + at, "f %lf Hz  Vpp %lf V", &s.f, &s.vpp) == 2;
    return s;
}

// Under the picture the status line measures every pass: a free-running
// 50 Hz sine shows its frequency and peak-to-peak, and as each pass catches
// another stretch of it (3.2 periods a frame) the mean and RMS move with it.
TEST(EndToEnd, StatusLineMeasuresEveryPass) {
    Tmux t("--signal sine,freq=50,amp=1", 120, 30);
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("Vpp")) << t.text();
    std::set<std::string> seen;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.size() < 3 && std::chrono::steady_clock::now() < end) {
        std::string status = t.screen().back();
        Shown s = parse(status);
        ASSERT_TRUE(s.ok) << status;
        EXPECT_NEAR(s.f, 50, 0.5) << status;
        EXPECT_NEAR(s.vpp, 2, 0.05) << status;
        seen.insert(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GE(seen.size(), 3u) << "the readout follows the trace";
    t.keys("x");
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    EXPECT_EQ(t.screen().back().find("Vpp"), std::string::npos) << "gone with the scope: " << t.screen().back();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace velkor::test

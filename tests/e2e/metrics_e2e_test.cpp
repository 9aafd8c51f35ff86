// --metrics end to end: the real binary scraped by promtool, by a real
// Prometheus server, by prometheus_client's OpenMetrics parser and by 50
// scrapers at once, and sent what no scraper sends. The cases live in
// metrics/metrics_e2e.py, where Python's HTTP clients and threads are at hand.
#include <gtest/gtest.h>

#include <string>

#include "support/shell.h"

namespace velkor::test {
namespace {

class Metrics : public testing::TestWithParam<const char*> {};

TEST_P(Metrics, EndToEnd) {
    ShellRun r = run_shell("/usr/bin/python3 " VELKOR_SOURCE_DIR "/tests/e2e/metrics/metrics_e2e.py " +
                           std::string(GetParam()) + " " VELKOR_BINARY " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ok\n"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(E2e, Metrics,
                         testing::Values("promtool", "prometheus", "sine", "loss", "parallel", "badrequests",
                                         "fullfs", "refused", "docs"),
                         [](const auto& i) { return std::string(i.param); });

}  // namespace
}  // namespace velkor::test

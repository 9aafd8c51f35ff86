// The paced clock of the real binary across a stop of the process: the
// voltmeter log's time stamps and its elapsed_s agree on every step.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

struct Row {
    double time_s;     // the time stamp, in seconds
    double elapsed_s;  // the voltmeter's own time
};

// "2026-12-22T11:35:00.123+00:00,2.201,..." -> the two times.
bool parse_row(const std::string& line, Row& row) {
    tm t{};
    int ms = 0;
    double elapsed = 0;
    if (std::sscanf(line.c_str(), "%d-%d-%dT%d:%d:%d.%d%*6[^,],%lf", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec, &ms, &elapsed) != 8)
        return false;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    row = {double(timegm(&t)) + ms / 1000.0, elapsed};
    return true;
}

// Stopped for four seconds in the voltmeter: the next reading's elapsed_s
// has moved on by those seconds too, as its time stamp has, instead of the
// lost time being made up with readings at full speed.
TEST(ClockEndToEnd, AfterAStopTheLogsTimeAndElapsedAgree) {
    Tmux t("--signal sine,freq=1 --dvm-log dvm.csv", 100, 30);
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("n 3  min")) << t.text();
    t.signal(SIGSTOP);
    std::this_thread::sleep_for(4s);
    t.signal(SIGCONT);
    std::this_thread::sleep_for(2s);
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F10");
    ASSERT_EQ(t.wait_exit(), 0) << slurp(t.dir() + "/stderr.txt");

    std::stringstream log(slurp(t.dir() + "/dvm.csv"));
    std::string line;
    std::getline(log, line);  // the header
    std::vector<Row> rows;
    while (std::getline(log, line)) {
        Row r;
        ASSERT_TRUE(parse_row(line, r)) << line;
        rows.push_back(r);
    }
    ASSERT_GE(rows.size(), 6u);
    double longest_step = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        double wall = rows[i].time_s - rows[i - 1].time_s, own = rows[i].elapsed_s - rows[i - 1].elapsed_s;
        longest_step = std::max(longest_step, wall);
        // Far from the four seconds either way, however loaded the host.
        EXPECT_LT(std::fabs(wall - own), 1.5) << "rows " << i << " and " << i + 1 << ": " << wall << " s apart, "
                                              << own << " s by elapsed_s";
    }
    EXPECT_GE(longest_step, 3.5) << "the stop is in the log";
}

}  // namespace
}  // namespace velkor::test

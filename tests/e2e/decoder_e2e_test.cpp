// The protocol decoder on the wire trace of a whole session, run as a user
// runs it (sigrok-cli, SIGROKDECODE_DIR at the repository's decoders): what it
// lists agrees with what the screens showed and with the saved frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

std::string run(const std::string& cmd, int& status) {
    ShellRun r = run_shell(cmd);
    status = r.status;
    return r.out;
}

std::vector<std::string> decoded(const std::string& trace) {
    int status = 0;
    std::string out = run("SIGROKDECODE_DIR=" VELKOR_SOURCE_DIR "/decoders sigrok-cli -I vcd -i " + trace +
                              " -P velkor -A velkor 2>&1",
                          status);
    EXPECT_EQ(status, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        EXPECT_EQ(line.rfind("velkor-1: ", 0), 0u) << line;
        lines.push_back(line.substr(std::min(line.size(), size_t(10))));
    }
    return lines;
}

// The codes of a CSV saved with --save (column,time_us,code,volts).
std::vector<int> csv_codes(const std::string& path) {
    std::ifstream in(path);
    std::vector<int> codes;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string col, t, code;
        std::getline(row, col, ',');
        std::getline(row, t, ',');
        std::getline(row, code, ',');
        codes.push_back(std::stoi(code));
    }
    return codes;
}

bool picture_drawn(const Tmux& t) {
    auto s = t.screen();
    for (size_t r = 6; r + 1 < s.size(); ++r) {
        int inked = 0;
        for (unsigned char c : s[r]) inked += (c & 0xC0) != 0x80 && c != ' ';
        if (inked > 40) return true;  // the graticule alone marks 16 cells of a row
    }
    return false;
}

// F6 with 60, the voltmeter for four readings, one SINGLE trace saved: the
// decoder lists the word 207, the readings the voltmeter showed in the order
// it showed them, and the capture whose last 640 codes are the saved frame.
TEST(DecoderEndToEnd, ASessionDecodesAsTheScreensShowedIt) {
    Tmux t("--wire-trace trace.vcd --save . --signal sine,freq=1,amp=1");
    ASSERT_TRUE(t.wait_for("MORLESK VELKOR Rev 1.0"));
    ASSERT_TRUE(t.set_period(60)) << t.text();

    t.keys("F1");
    ASSERT_TRUE(t.wait_for("A/D reading"));
    std::vector<std::string> shown;  // each reading the screen showed, once
    const std::regex reading("A/D reading ([0-9a-f]{2})");
    // Four readings seen, however long a busy machine takes to show them.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown.size() < 4 && std::chrono::steady_clock::now() < end) {
        std::smatch m;
        std::string text = t.text();
        if (std::regex_search(text, m, reading) && (shown.empty() || shown.back() != m[1])) shown.push_back(m[1]);
    }
    ASSERT_EQ(shown.size(), 4u) << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("F10 - exit"));

    t.keys("F2");
    ASSERT_TRUE(t.wait_for("SCOPE mode : SINGLE"));
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("MODE sing")) << t.text();
    for (int i = 0; i < 800 && !picture_drawn(t); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(picture_drawn(t)) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for("F10 - exit"));
    t.keys("F10");
    ASSERT_EQ(t.wait_exit(), 0);

    auto lines = decoded(t.dir() + "/trace.vcd");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "configuration word 207 (0xcf): period 60 us"), lines.end());

    // The readings in the trace, in order; the screen showed each for a
    // moment, so what it showed is among them in the same order.
    std::vector<std::string> readings;
    for (const std::string& l : lines)
        if (l.rfind("single conversion: A/D reading ", 0) == 0) readings.push_back(l.substr(31));
    size_t k = 0;
    for (const std::string& r : readings)
        if (k < shown.size() && r == shown[k]) ++k;
    EXPECT_EQ(k, shown.size()) << "the screen's readings, in order, are the trace's";

    // The capture's samples, numbered from the arming; its last 640 are the frame.
    std::vector<int> codes;
    const std::regex sample("sample ([0-9]+): code ([0-9]+) \\(([0-9a-f]{2})\\)");
    for (const std::string& l : lines) {
        std::smatch m;
        if (!std::regex_match(l, m, sample)) continue;
        EXPECT_EQ(std::stoul(m[1]), codes.size());
        codes.push_back(std::stoi(m[2]));
        EXPECT_EQ(std::stoi(m[3], nullptr, 16), codes.back());
    }
    ASSERT_GE(codes.size(), 641u);
    std::vector<int> frame = csv_codes(t.dir() + "/scope-0001.csv");
    ASSERT_EQ(frame.size(), 640u);
    EXPECT_EQ(std::vector<int>(codes.end() - 640, codes.end()), frame);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "capture: " + std::to_string(codes.size()) + " samples"),
              lines.end());

    for (const std::string& l : lines) {
        EXPECT_EQ(l.find("never answered"), std::string::npos) << l;
        EXPECT_EQ(l.find("shorter than"), std::string::npos) << l;
        EXPECT_EQ(l.find("still low"), std::string::npos) << l;
        EXPECT_EQ(l.find("ended after"), std::string::npos) << l;
    }
}

}  // namespace
}  // namespace velkor::test

// The SCPI server end to end: the real binary with --scpi, driven by the
// clients labs use (pyvisa, lxi, plain sockets) from tests/e2e/scpi/cases.py,
// and under tmux beside the same keys typed by hand.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "e2e/texts.h"
#include "e2e/tmux.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

const std::string cases = std::string(VELKOR_SOURCE_DIR) + "/tests/e2e/scpi/cases.py";

class ScpiEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(ScpiEndToEnd, Holds) {
    WorkDir dir;
    ShellRun r = run_shell("/usr/bin/python3 " + shell_quote(cases) + " " + shell_quote(VELKOR_BINARY) + " " +
                           GetParam() + " 2>&1");
    EXPECT_EQ(r.status, 0) << r.out << "\nvelkor's standard error:\n" << slurp(dir.file("velkor-stderr.txt"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScpiEndToEnd,
                         ::testing::Values("idn_pyvisa", "idn_lxi", "period_on_the_wire", "trigger_read_back",
                                           "frame_as_saved", "frequency", "voltmeter", "each_error", "four_clients",
                                           "client_that_never_reads", "abuse", "sigterm_with_clients",
                                           "docs_ci_capture"),
                         [](const auto& info) { return std::string(info.param); });

// What a busy machine may take to show a screen.
constexpr std::chrono::seconds limit(60);

// The port a velkor under tmux said it listens on.
int scpi_port(const Tmux& t) {
    std::smatch m;
    for (int i = 0; i < 3000; ++i) {
        std::string err = slurp(t.dir() + "/stderr.txt");
        if (std::regex_search(err, m, std::regex("scpi listening on 127\\.0\\.0\\.1:([0-9]+)"))) return std::stoi(m[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// One line to the server, its one reply back.
std::string ask(int port, const std::string& line) {
    std::string py =
        "import socket,sys\n"
        "s=socket.create_connection(('127.0.0.1',int(sys.argv[1])),timeout=120)\n"
        "s.sendall(sys.argv[2].encode()+b'\\n')\n"
        "b=b''\n"
        "while not b.endswith(b'\\n'):\n"
        "    c=s.recv(4096)\n"
        "    if not c: break\n"
        "    b+=c\n"
        "sys.stdout.write(b.decode())\n";
    ShellRun r = run_shell("/usr/bin/python3 -c " + shell_quote(py) + " " + std::to_string(port) + " " +
                           shell_quote(line) + " 2>&1");
    return r.out;
}

// The two terminals, once both have drawn what they will: the same text.
void expect_same_screens(const Tmux& remote, const Tmux& hand) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (remote.text() != hand.text() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(remote.text(), hand.text());
}

// A client's settings, the voltmeter and a trace leave the terminal as a
// person's keys for them would: the same menu, the same scope screen.
TEST(ScpiEndToEnd, AClientLeavesTheScreensAsTheSameKeysByHand) {
    const std::string args = "--signal dc,offset=0.3";
    Tmux remote(args + " --scpi 127.0.0.1:0");
    Tmux hand(args);
    ASSERT_TRUE(remote.wait_for(title, limit)) << remote.text();
    ASSERT_TRUE(hand.wait_for(title, limit)) << hand.text();
    int port = scpi_port(remote);
    ASSERT_GT(port, 0) << slurp(remote.dir() + "/stderr.txt");

    EXPECT_EQ(ask(port, "ACQ:MODE SING;:TRIG:LEV 0.5;SLOP NEG;POS 2;:ACQ:PER 60;*OPC?"), "1\n");
    hand.keys("F2");
    hand.keys("F3");
    hand.type("0.5");
    hand.keys("Enter");
    hand.keys("F4");
    for (int i = 0; i < 6; ++i) hand.keys("F5");
    ASSERT_TRUE(hand.set_period(60)) << hand.text();
    ASSERT_TRUE(hand.wait_for("TRIGGER position : 2/8", limit)) << hand.text();
    ASSERT_TRUE(remote.wait_for("ACQUISITION period :  60 uS", limit)) << remote.text();
    expect_same_screens(remote, hand);

    // A reading: into the voltmeter and back to the menu.
    std::string volts = ask(port, "READ?");
    EXPECT_NEAR(std::stod(volts), 0.3, 2.4 / 128) << volts;
    hand.keys("F1");
    ASSERT_TRUE(hand.wait_for("Voltage", limit)) << hand.text();
    hand.keys("Escape");
    ASSERT_TRUE(hand.wait_for(title, limit)) << hand.text();
    expect_same_screens(remote, hand);

    // One trace in SINGLE: the scope stays up with it, as F7 leaves it.
    EXPECT_EQ(ask(port, "DIG;*OPC?"), "1\n");
    hand.keys("F7");
    ASSERT_TRUE(hand.wait_for("MODE sing", limit)) << hand.text();
    ASSERT_TRUE(remote.wait_for("MODE sing", limit)) << remote.text();
    // Both show the same flat trace once drawn.
    expect_same_screens(remote, hand);

    EXPECT_EQ(ask(port, "STOP;*OPC?"), "1\n");
    hand.keys("Escape");
    ASSERT_TRUE(hand.wait_for(title, limit)) << hand.text();
    ASSERT_TRUE(remote.wait_for(title, limit)) << remote.text();
    expect_same_screens(remote, hand);
    remote.keys("F10");
    EXPECT_EQ(remote.wait_exit(), 0);
}

}  // namespace
}  // namespace velkor::test

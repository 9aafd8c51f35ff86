// [ADDR:]PORT as --metrics and --scpi take it, and the socket bound to it:
// loopback unless told, any free port for 0, the port in use said in one
// line, and the address a client can reach it at.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "remote/listenaddr.h"

namespace velkor::test {
namespace {

using plat::ListenAddr;

// A text and what must come of it. With a host, the parsed host, port and v6 are compared; without
// one, error_has is a piece the error must contain.
struct AddrCase {
    const char* text;
    const char* host;  // nullptr: refused
    unsigned port;
    bool v6;
    const char* error_has;
};

// The quotes keep the empty text visible in a failure.
void PrintTo(const AddrCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ListenAddrParse : public testing::TestWithParam<AddrCase> {};

TEST_P(ListenAddrParse, TakesNumericAddressesAndSaysWhatIsWrong) {
    const AddrCase& c = GetParam();
    std::string error;
    auto a = plat::parse_listen_addr(c.text, error);
    if (!c.host) {
        // a->host is evaluated only when the expectation fails, which is when there is a value to
        // read.
        EXPECT_FALSE(a.has_value()) << a->host;
        EXPECT_NE(error.find(c.error_has), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        return;
    }
    // ASSERT, since the lines below read through a.
    ASSERT_TRUE(a.has_value()) << error;
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
    EXPECT_EQ(a->v6, c.v6);
}

INSTANTIATE_TEST_SUITE_P(
    Remote, ListenAddrParse,
    testing::Values(AddrCase{"9100", "127.0.0.1", 9100, false, ""},
                    AddrCase{"0", "127.0.0.1", 0, false, ""},
                    AddrCase{"65535", "127.0.0.1", 65535, false, ""},
                    AddrCase{"0.0.0.0:9100", "0.0.0.0", 9100, false, ""},
                    AddrCase{"192.168.1.20:80", "192.168.1.20", 80, false, ""},
                    AddrCase{"[::1]:9100", "::1", 9100, true, ""},
                    AddrCase{"[::]:0", "::", 0, true, ""},
                    AddrCase{"[fe80::1:2]:1", "fe80::1:2", 1, true, ""},
                    AddrCase{"", nullptr, 0, false, "not a port"},
                    AddrCase{"65536", nullptr, 0, false, "not a port: 65536"},
                    AddrCase{"-1", nullptr, 0, false, "not a port"},
                    AddrCase{"91x", nullptr, 0, false, "not a port: 91x"},
                    AddrCase{"127.0.0.1:", nullptr, 0, false, "not a port"},
                    AddrCase{"127.0.0.1", nullptr, 0, false, "not a port: 127.0.0.1"},
                    AddrCase{"localhost:9100", nullptr, 0, false, "not an IPv4 address: localhost"},
                    AddrCase{"256.1.1.1:9100", nullptr, 0, false, "not an IPv4 address"},
                    AddrCase{"::1:9100", nullptr, 0, false, "[ADDR]:PORT"},
                    AddrCase{"[::1]9100", nullptr, 0, false, "[ADDR]:PORT"},
                    AddrCase{"[::1]", nullptr, 0, false, "[ADDR]:PORT"},
                    AddrCase{"[1.2.3.4]:80", nullptr, 0, false, "not an IPv6 address"},
                    AddrCase{"[::1]:99999", nullptr, 0, false, "not a port"}));

// Port 0: the system picks one, and the line says which; a client reaches
// the socket there.
TEST(Listener, PortZeroIsAFreePortThatTheLineNames) {
    std::string error;
    auto a = plat::parse_listen_addr("0", error);
    ASSERT_TRUE(a) << error;
    int fd = plat::open_listener(*a, error);
    ASSERT_GE(fd, 0) << error;
    // Asked of the socket, as a->port is still the 0 that was parsed.
    std::string where = plat::bound_address(fd);
    ASSERT_EQ(where.rfind("127.0.0.1:", 0), 0u) << where;
    int port = std::stoi(where.substr(10));
    EXPECT_GT(port, 0);

    int c = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
    // Nothing here calls accept: the system completes the connection from the listen queue, which
    // shows that the socket is listening and not merely bound.
    EXPECT_EQ(connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    close(c);

    EXPECT_EQ(plat::listening_line("metrics", fd), "metrics listening on " + where);

    // The same port again is in use: one line that names it.
    auto again = plat::parse_listen_addr(where, error);
    // The address as reported must also be one the parser takes.
    ASSERT_TRUE(again) << error;
    // fd has to stay open until after this call, for it is what holds the port.
    EXPECT_EQ(plat::open_listener(*again, error), -1);
    EXPECT_EQ(error, where + ": Address already in use");
    close(fd);
}

TEST(Listener, IPv6LoopbackInBrackets) {
    std::string error;
    auto a = plat::parse_listen_addr("[::1]:0", error);
    ASSERT_TRUE(a) << error;
    int fd = plat::open_listener(*a, error);
    // Only opening may skip the test; parsing [::1]:0 needs no IPv6 on the machine and must
    // succeed anywhere.
    if (fd < 0) GTEST_SKIP() << "no IPv6 here: " << error;
    std::string where = plat::bound_address(fd);
    // The address comes back in the brackets the parser requires.
    EXPECT_EQ(where.rfind("[::1]:", 0), 0u) << where;
    close(fd);
}

}  // namespace
}  // namespace velkor::test

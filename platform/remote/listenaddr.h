// Where a server of velkor listens: [ADDR:]PORT as an option gives it, the
// socket bound to it, and the line that tells where it listens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkor::plat {

struct ListenAddr {
    std::string host = "127.0.0.1";  // a numeric IPv4 or IPv6 address, without brackets
    uint16_t port = 0;               // 0: any free port
    bool v6 = false;
};

// "9100", "0.0.0.0:9100", "[::1]:0": an address of digits (IPv6 in
// brackets), loopback when left out. Nothing, with error one line saying
// what is wrong, for anything else (names are not looked up).
std::optional<ListenAddr> parse_listen_addr(std::string_view text, std::string& error);

// A listening TCP socket on addr, non-blocking and closed on exec; -1 with
// error ("127.0.0.1:9100: Address already in use") when it cannot be had.
int open_listener(const ListenAddr& addr, std::string& error);

// "127.0.0.1:9100", "[::1]:9100": where the socket is bound (the port the
// system chose for 0); empty when it cannot tell.
std::string bound_address(int fd);

// "metrics listening on 127.0.0.1:9100": the line a run tells, as it tells
// every line (with its time where there is no display).
std::string listening_line(std::string_view what, int fd);

}  // namespace velkor::plat

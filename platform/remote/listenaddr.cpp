#include "remote/listenaddr.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace velkor::plat {
namespace {

bool parse_port(std::string_view text, uint16_t& port) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 65535) return false;
    port = uint16_t(value);
    return true;
}

// The socket address of addr, and its length.
socklen_t sockaddr_of(const ListenAddr& addr, sockaddr_storage& ss) {
    std::memset(&ss, 0, sizeof ss);
    if (addr.v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(addr.port);
        inet_pton(AF_INET6, addr.host.c_str(), &a->sin6_addr);
        return sizeof *a;
    }
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    a->sin_family = AF_INET;
    a->sin_port = htons(addr.port);
    inet_pton(AF_INET, addr.host.c_str(), &a->sin_addr);
    return sizeof *a;
}

std::string text_of(const ListenAddr& addr) {
    return (addr.v6 ? "[" + addr.host + "]" : addr.host) + ":" + std::to_string(addr.port);
}

}  // namespace

std::optional<ListenAddr> parse_listen_addr(std::string_view text, std::string& error) {
    ListenAddr addr;
    std::string_view port = text;
    if (!text.empty() && text.front() == '[') {
        size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = std::string(text) + ": an IPv6 address is written [ADDR]:PORT";
            return std::nullopt;
        }
        addr.host = std::string(text.substr(1, close - 1));
        addr.v6 = true;
        port = text.substr(close + 2);
        in6_addr probe;
        if (inet_pton(AF_INET6, addr.host.c_str(), &probe) != 1) {
            error = std::string(text) + ": not an IPv6 address: " + addr.host;
            return std::nullopt;
        }
    } else if (size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        addr.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
        in_addr probe;
        if (addr.host.find(':') != std::string::npos) {
            error = std::string(text) + ": an IPv6 address is written [ADDR]:PORT";
            return std::nullopt;
        }
        if (inet_pton(AF_INET, addr.host.c_str(), &probe) != 1) {
            error = std::string(text) + ": not an IPv4 address: " + addr.host + " (names are not looked up)";
            return std::nullopt;
        }
    }
    if (!parse_port(port, addr.port)) {
        error = std::string(text) + ": not a port: " + std::string(port) + " (0 to 65535; 0: any free port)";
        return std::nullopt;
    }
    return addr;
}

int open_listener(const ListenAddr& addr, std::string& error) {
    sockaddr_storage ss;
    socklen_t len = sockaddr_of(addr, ss);
    int fd = socket(ss.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = text_of(addr) + ": " + std::strerror(errno);
        return -1;
    }
    int on = 1;
    // A server restarted at once gets its port back.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (addr.v6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 64) != 0) {
        error = text_of(addr) + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

std::string bound_address(int fd) {
    sockaddr_storage ss;
    socklen_t len = sizeof ss;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "";
    char host[INET6_ADDRSTRLEN] = "";
    ListenAddr addr;
    if (ss.ss_family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
        inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
        addr.port = ntohs(a->sin6_port);
        addr.v6 = true;
    } else if (ss.ss_family == AF_INET) {
        auto* a = reinterpret_cast<sockaddr_in*>(&ss);
        inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        addr.port = ntohs(a->sin_port);
    } else {
        return "";
    }
    addr.host = host;
    return text_of(addr);
}

std::string listening_line(std::string_view what, int fd) {
    return std::string(what) + " listening on " + bound_address(fd);
}

}  // namespace velkor::plat

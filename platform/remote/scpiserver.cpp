/*
 * Serves SCPI clients over TCP from one thread built around poll. Each round waits for sockets,
 * the wake pipe or the nearest order deadline, takes new connections, then lets each client's
 * session read, work and send. Sessions reach the run through RunInstrument, which reads the
 * snapshot board and hands jobs to the typist. The client list belongs to the serving thread until
 * the destructor has joined it.
 */
#include "remote/scpiserver.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "services/run/snapshot.h"

namespace velkor::plat {
namespace {

// How long one poll sleeps at most: a stop or a finished order also wakes it.
constexpr int poll_most_ms = 200;
constexpr size_t read_chunk = 64 * 1024;

uint64_t now_ms() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// Owns the socket: destroying a Client gives up its order and closes fd. The server holds it by
// unique_ptr, so moving it between lists does neither.
struct ScpiServer::Client {
    int fd;
    scpi::Session session;
    bool ended = false;  // the client sent all it will: answer, then close
    Client(int f, scpi::Instrument& i) : fd(f), session(i) {}
    ~Client() {
        session.abandon();
        ::close(fd);
    }
};

scpi::Seen ScpiServer::RunInstrument::seen() {
    return {board_.latest(), typist_.settings(), typist_.period_sent()};
}

std::shared_ptr<scpi::Job> ScpiServer::RunInstrument::start(scpi::Order order) {
    auto job = std::make_shared<scpi::Job>(order);
    typist_.submit(job);
    return job;
}

ScpiServer::ScpiServer(int listener, const SnapshotBoard& board)
    : listener_(listener), typist_(board, [this] { wake(); }), instrument_(board, typist_) {
    // Without a pipe both ends are -1: poll skips negative descriptors and wake does nothing, so a
    // stop is noticed within poll_most_ms.
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { serve(); });
}

ScpiServer::~ScpiServer() {
    // stop_ is set before the wake so that the woken thread sees it; the sockets and the pipe
    // close only after the join, when serve no longer polls them.
    stop_.store(true);
    wake();
    thread_.join();
    clients_.clear();
    ::close(listener_);
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
}

void ScpiServer::wake() {
    if (wake_[1] < 0) return;
    char b = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &b, 1);  // a full pipe wakes the poll just as well
}

void ScpiServer::accept_clients() {
    for (;;) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // A connection over the bound is still accepted, then closed; left in the backlog it would
        // keep the listener readable and poll would return at once.
        if (clients_.size() >= max_clients) {
            ::close(fd);  // busy: the client sees its connection closed
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        clients_.push_back(std::make_unique<Client>(fd, instrument_));
    }
}

// False when the client is to be dropped: it went away, failed, or let more
// replies pile up than any client that reads would.
bool ScpiServer::serve_client(Client& c, short revents, uint64_t now) {
    if (revents & (POLLERR | POLLNVAL)) return false;
    if ((revents & (POLLIN | POLLHUP)) && c.session.wants_input() && !c.ended) {
        char buf[read_chunk];
        ssize_t n = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) c.ended = true;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        if (n > 0) c.session.received(std::string_view(buf, size_t(n)));
    }
    // Runs even without socket events, because a finished order or a passed deadline is noticed
    // only here.
    c.session.work(now);
    if (c.session.overflowed()) return false;
    std::string& out = c.session.output();
    while (!out.empty()) {
        ssize_t n = ::send(c.fd, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
            return false;
        }
        // send may take only a part; the rest stays in output and asks for POLLOUT next round.
        out.erase(0, size_t(n));
    }
    // A client that stopped sending is kept until its order, its whole lines and its replies are
    // done.
    return !(c.ended && c.session.idle() && out.empty());
}

void ScpiServer::serve() {
    std::vector<pollfd> fds;
    while (!stop_.load()) {
        fds.clear();
        fds.push_back({wake_[0], POLLIN, 0});
        fds.push_back({listener_, POLLIN, 0});
        uint64_t now = now_ms();
        uint64_t due = now + poll_most_ms;
        for (auto& c : clients_) {
            short ev = 0;
            if (c->session.wants_input() && !c->ended) ev |= POLLIN;
            if (!c->session.output().empty()) ev |= POLLOUT;
            fds.push_back({c->fd, ev, 0});
            // With no order next_due_ms is UINT64_MAX and changes nothing; with one due 50 ms from
            // now, the poll sleeps at most 50 ms, not 200.
            due = std::min(due, c->session.next_due_ms());
        }
        int timeout = due > now ? int(due - now) : 0;
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        if (stop_.load()) break;
        if (fds[1].revents & POLLIN) accept_clients();
        now = now_ms();
        // The clients accepted just now are served on the next round.
        size_t polled = fds.size() - 2;
        std::vector<std::unique_ptr<Client>> kept;
        // accept_clients appends, so client i still matches fds[i + 2]; those past polled have no
        // entry and get 0.
        for (size_t i = 0; i < clients_.size(); ++i) {
            short rev = i < polled ? fds[i + 2].revents : 0;
            if (serve_client(*clients_[i], rev, now)) kept.push_back(std::move(clients_[i]));
        }
        clients_ = std::move(kept);
    }
}

}  // namespace velkor::plat

// --metrics: GET /metrics over HTTP, served from the run's snapshot by
// libmicrohttpd's one thread of its own. A scrape takes the latest snapshot
// (a pointer copied under a lock) and formats it on that thread; the run
// never waits for it. Connections are bounded in number, in memory and in
// time, so slow, silent or many scrapers cost the run nothing.
#pragma once

#include <memory>
#include <string>

struct MHD_Daemon;

namespace velkor::plat {

class SnapshotBoard;

class MetricsServer {
public:
    // At most this many connections at once; more wait in the listen queue.
    static constexpr unsigned max_connections = 64;
    // A connection idle this long (a scraper that never reads) is closed.
    static constexpr unsigned idle_seconds = 10;
    // A request's headers in at most this much memory; more is refused.
    static constexpr size_t connection_memory = 32 * 1024;

    // Serves board on the listening socket fd, which it takes over; null
    // with error one line when the server cannot start.
    static std::unique_ptr<MetricsServer> start(int fd, const SnapshotBoard& board, std::string& error);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Stops serving: the thread ends, every connection closes. Idempotent.
    void stop();

private:
    explicit MetricsServer(const SnapshotBoard& board) : board_(board) {}

    const SnapshotBoard& board_;
    MHD_Daemon* daemon_ = nullptr;

    friend struct MetricsRequest;
};

}  // namespace velkor::plat

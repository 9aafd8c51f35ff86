// The SCPI server: a thread of its own that polls the listening socket and
// every client's, never blocking on one; each client a session (at most
// max_clients at once). Orders go to the run through the typist; queries
// read the run's last snapshot. Stopping it closes every socket.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "remote/scpisession.h"
#include "remote/typist.h"

namespace velkor::plat {

class SnapshotBoard;

class ScpiServer {
public:
    static constexpr size_t max_clients = 16;

    // Takes the listening socket (non-blocking) and starts serving; the
    // typist must be the PC's key feed for orders to be carried out.
    ScpiServer(int listener, const SnapshotBoard& board);
    ~ScpiServer();
    ScpiServer(const ScpiServer&) = delete;
    ScpiServer& operator=(const ScpiServer&) = delete;

    Typist& typist() { return typist_; }

private:
    struct Client;
    class RunInstrument : public scpi::Instrument {
    public:
        RunInstrument(const SnapshotBoard& board, Typist& typist) : board_(board), typist_(typist) {}
        scpi::Seen seen() override;
        std::shared_ptr<scpi::Job> start(scpi::Order order) override;

    private:
        const SnapshotBoard& board_;
        Typist& typist_;
    };

    int listener_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    Typist typist_;
    RunInstrument instrument_;
    std::vector<std::unique_ptr<Client>> clients_;
    std::thread thread_;

    void wake();
    void serve();
    void accept_clients();
    bool serve_client(Client& c, short revents, uint64_t now_ms);
};

}  // namespace velkor::plat

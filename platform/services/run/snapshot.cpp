/*
 * Hands snapshots from the run's thread to readers: publish copies the draft into an immutable
 * object, swaps it in as the latest and wakes the waiters. A reader's shared pointer keeps its
 * snapshot alive after newer ones arrive. The draft itself has no lock, so only the run's thread
 * may touch it.
 */
#include "services/run/snapshot.h"

#include <utility>

namespace velkor::plat {

// An empty first snapshot gives latest something to return before any publish.
SnapshotBoard::SnapshotBoard() : latest_(std::make_shared<const RunSnapshot>()) {}

void SnapshotBoard::publish() {
    ++draft_.generation;
    std::shared_ptr<const RunSnapshot> fresh = std::make_shared<const RunSnapshot>(draft_);
    {
        std::lock_guard<std::mutex> hold(lock_);
        latest_.swap(fresh);
    }
    changed_.notify_all();
    // The one replaced is let go here, outside the lock (or by its last reader).
}

std::shared_ptr<const RunSnapshot> SnapshotBoard::latest() const {
    std::lock_guard<std::mutex> hold(lock_);
    return latest_;
}

std::shared_ptr<const RunSnapshot> SnapshotBoard::wait_newer(uint64_t generation,
                                                             std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> hold(lock_);
    // The test also runs before waiting, so a reader already behind returns at once.
    changed_.wait_for(hold, timeout, [&] { return latest_->generation > generation; });
    return latest_;
}

std::shared_ptr<const RunSnapshot> SnapshotBoard::wait_pass(uint64_t pass, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, timeout, [&] { return latest_->trace && latest_->trace->pass > pass; });
    return latest_;
}

double unix_now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace velkor::plat

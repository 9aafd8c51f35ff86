// A thread that reads a recording beside the run. Asked to end, it must end
// even inside a read of a file that gives nothing (a stalled network mount):
// its reads are told to give up, and a read it sits in is interrupted by a
// signal to that thread alone (SIGURG, which velkor uses for nothing else
// and whose default is to ignore it), so the read returns EINTR and is not
// tried again. A read that no signal ends (an uninterruptible mount) is left
// to itself: the thread is let go, never waited for past a bound.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace velkor::plat {

class ReaderThread {
public:
    // How long end() interrupts a thread that does not return before it
    // lets it go.
    static constexpr std::chrono::milliseconds patience{250};

    // Starts body on a thread of its own. What body reaches must stay valid
    // while it runs, which may be after end(): hold it by shared_ptr.
    explicit ReaderThread(std::function<void()> body);
    ~ReaderThread() { end(); }
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    // Tells the thread to end and interrupts it until it returns: true once
    // it has (joined), false when it did not within limit (let go).
    bool end(std::chrono::milliseconds limit = patience);

private:
    struct State;
    std::shared_ptr<State> s_;
    std::thread t_;
};

// Whether a read on the calling thread is to give up at an interruption
// instead of being tried again: a stop was asked (stopsignal.h), or the
// thread is a ReaderThread told to end.
bool reads_end();

}  // namespace velkor::plat

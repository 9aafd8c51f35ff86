#include "port/sim/readerthread.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "stopsignal.h"

namespace velkor::plat {
namespace {

constexpr int interrupt_signal = SIGURG;

// The reader thread's "told to end", for its reads to look at.
thread_local const std::atomic<bool>* told_to_end = nullptr;

void on_interrupt(int) {}

// A handler that does nothing, without SA_RESTART: a read it lands in
// returns EINTR. Left alone if someone else already handles the signal.
void install_interrupt_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        sigaction(interrupt_signal, nullptr, &old);
        if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) return;
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = on_interrupt;
        sigaction(interrupt_signal, &sa, nullptr);
    });
}

}  // namespace

struct ReaderThread::State {
    std::atomic<bool> ending{false};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
};

ReaderThread::ReaderThread(std::function<void()> body) : s_(std::make_shared<State>()) {
    install_interrupt_handler();
    t_ = std::thread([s = s_, body = std::move(body)] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, interrupt_signal);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        told_to_end = &s->ending;
        body();
        told_to_end = nullptr;
        std::lock_guard lk(s->m);
        s->done = true;
        s->cv.notify_all();
    });
}

bool ReaderThread::end(std::chrono::milliseconds limit) {
    if (!t_.joinable()) return true;
    s_->ending = true;
    const auto until = std::chrono::steady_clock::now() + limit;
    std::unique_lock lk(s_->m);
    // Again and again: one that came just before the thread entered a read
    // would interrupt nothing.
    while (!s_->done) {
        pthread_kill(t_.native_handle(), interrupt_signal);
        if (s_->cv.wait_for(lk, std::chrono::milliseconds(10), [&] { return s_->done; })) break;
        if (std::chrono::steady_clock::now() >= until) {
            lk.unlock();
            t_.detach();
            return false;
        }
    }
    lk.unlock();
    t_.join();
    return true;
}

bool reads_end() { return stop_asked() != 0 || (told_to_end && told_to_end->load()); }

}  // namespace velkor::plat

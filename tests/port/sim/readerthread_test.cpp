// The reader thread a stop must end: a read it sits in is interrupted and
// not tried again; one that nothing interrupts is let go, not waited for,
// and what it holds stays valid until it returns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "port/sim/readerthread.h"

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

// A read that would wait for ever: a pipe that no one writes.
TEST(ReaderThread, EndInterruptsAReadThatGetsNothing) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    struct Seen {
        std::atomic<bool> in_read{false};
        ssize_t n = 0;
        int err = 0;
        bool told = true;
    };
    auto seen = std::make_shared<Seen>();
    {
        plat::ReaderThread reader([seen, fd = fds[0]] {
            seen->told = plat::reads_end();
            char c;
            ssize_t n;
            do {
                seen->in_read = true;
                n = ::read(fd, &c, 1);
            } while (n < 0 && errno == EINTR && !plat::reads_end());
            seen->n = n;
            seen->err = errno;
        });
        while (!seen->in_read) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);  // in the read by now, most likely; if not, end() tries again
        // Generously: it returns at the first interrupt.
        EXPECT_TRUE(reader.end(30s));
    }
    EXPECT_FALSE(seen->told) << "not told to end before end()";
    EXPECT_EQ(seen->n, -1);
    EXPECT_EQ(seen->err, EINTR);
    EXPECT_FALSE(plat::reads_end()) << "only the reader's own reads end";
    close(fds[0]);
    close(fds[1]);
}

// A wait that no signal ends (as a read of an uninterruptible mount): end()
// gives up and lets the thread go; it goes on with what it holds.
TEST(ReaderThread, OneThatDoesNotReturnIsLetGo) {
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool open = false, done = false;
        std::atomic<bool> waiting{false};
    };
    auto gate = std::make_shared<Gate>();
    {
        plat::ReaderThread reader([gate] {
            std::unique_lock lk(gate->m);
            gate->waiting = true;
            gate->cv.wait(lk, [&] { return gate->open; });
            gate->done = plat::reads_end();
            gate->cv.notify_all();
        });
        while (!gate->waiting) std::this_thread::sleep_for(1ms);
        EXPECT_FALSE(reader.end(50ms));
        EXPECT_TRUE(reader.end()) << "let go: nothing more to end";
    }
    std::unique_lock lk(gate->m);
    gate->open = true;
    gate->cv.notify_all();
    EXPECT_TRUE(gate->cv.wait_for(lk, 30s, [&] { return gate->done; })) << "it ran on, told to end";
}

}  // namespace
}  // namespace velkor::test

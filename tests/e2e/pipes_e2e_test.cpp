// The voltmeter log and the wire trace into a FIFO whose reader leaves or
// stops reading, or into a file at the shell's size limit: each is a write
// that fails, said on the status line and on standard error once the
// terminal is back; a stop signal ends the run at once even while an output
// waits for its reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "e2e/texts.h"
#include "e2e/tmux.h"
#include "support/names.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

constexpr int pipe_room = 4096;  // the least a pipe holds: a stalled reader is reached soon

// How each output is asked for and made to write.
struct Output {
    const char* name;
    const char* option;  // followed by the path
    const char* start;   // the keys that make it write
    const char* leave;   // the keys back to the menu
    const char* said;    // how its lines begin
};
const Output dvm_log{"DvmLog", "--dvm-log", "F1", "Escape", "dvm log: "};
const Output wire_trace{"WireTrace", "--wire-trace", "F7", "x", "wire trace: "};

// The FIFO in a directory of its own and the test as its reader, there
// before velkor opens it.
class Fifo {
public:
    Fifo() {
        char tmpl[] = "/tmp/velkor-fifo-XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/out.fifo";
        if (mkfifo(path_.c_str(), 0600) == 0) fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0) fcntl(fd_, F_SETPIPE_SZ, pipe_room);
    }
    ~Fifo() {
        close_reader();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::string& path() const { return path_; }
    bool ready() const { return fd_ >= 0; }
    // Reads until n bytes came, within the limit.
    bool read_some(size_t n, std::chrono::milliseconds limit = 10s) {
        auto end = std::chrono::steady_clock::now() + limit;
        size_t got = 0;
        char buf[4096];
        while (got < n && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t r = read(fd_, buf, sizeof buf);
            if (r > 0) got += size_t(r);
        }
        return got >= n;
    }
    // Fills the pipe through a writer of the test's own, so that velkor's
    // next write finds no room and waits for a reader that reads nothing.
    bool fill() const {
        int w = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (w < 0) return false;
        char buf[pipe_room] = {};
        for (size_t n : {sizeof buf, size_t(1)})
            while (write(w, buf, n) > 0) {
            }
        bool full = errno == EAGAIN;
        close(w);
        return full;
    }
    void close_reader() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    std::string dir_, path_;
    int fd_ = -1;
};

void PrintTo(const Output& o, std::ostream* os) { *os << o.name; }

class ReaderLeaves : public testing::TestWithParam<Output> {};

// The reader takes a little and goes away: the next write fails with
// EPIPE, the run goes on, says it, and ends with status 1.
TEST_P(ReaderLeaves, IsALossAndTheRunEndsWithStatus1) {
    const Output& out = GetParam();
    Fifo fifo;
    ASSERT_TRUE(fifo.ready());
    Tmux t(std::string("--signal sine,freq=50 ") + out.option + " " + fifo.path(), 120, 30);
    ASSERT_TRUE(t.wait_for(menu)) << t.text() << slurp(t.dir() + "/stderr.txt");
    t.keys(out.start);
    ASSERT_TRUE(fifo.read_some(200));
    fifo.close_reader();
    const std::string line = out.said + fifo.path() + ": Broken pipe";
    ASSERT_TRUE(t.wait_for(line)) << t.text();
    t.keys(out.leave);
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_NE(slurp(t.dir() + "/stderr.txt").find("velkor: " + line + "\n"), std::string::npos)
        << slurp(t.dir() + "/stderr.txt");
    EXPECT_TRUE(t.stty_unchanged());
}

INSTANTIATE_TEST_SUITE_P(Pipes, ReaderLeaves, testing::Values(dvm_log, wire_trace),
                         [](const auto& i) { return std::string(i.param.name); });

struct StallCase {
    Output out;
    int sig;
    const char* keys = nullptr;  // typed to raise it (Ctrl+C), else sent
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.out.name << " " << c.sig; }

class ReaderStalls : public testing::TestWithParam<StallCase> {};

// The reader keeps the FIFO open and reads nothing: velkor waits for it,
// and a stop signal still ends the run at once, saying what was not
// written, with the terminal given back.
TEST_P(ReaderStalls, AStopSignalStillEndsTheRun) {
    const StallCase& c = GetParam();
    Fifo fifo;
    ASSERT_TRUE(fifo.ready());
    Tmux t(std::string("--signal sine,freq=50 ") + c.out.option + " " + fifo.path(), 120, 30);
    ASSERT_TRUE(t.wait_for(menu)) << t.text() << slurp(t.dir() + "/stderr.txt");
    ASSERT_TRUE(fifo.fill());
    t.keys(c.out.start);
    // Time to reach its first write (sooner, the stop is taken all the same).
    std::this_thread::sleep_for(1s);
    if (c.keys) t.keys(c.keys);
    else t.signal(c.sig);
    EXPECT_EQ(t.wait_exit(5s), 128 + c.sig) << t.text();
    EXPECT_NE(slurp(t.dir() + "/stderr.txt")
                  .find("velkor: " + std::string(c.out.said) + fifo.path() +
                        ": not written: the run was ended while its reader took nothing\n"),
              std::string::npos)
        << slurp(t.dir() + "/stderr.txt");
    EXPECT_TRUE(t.stty_unchanged());
}

INSTANTIATE_TEST_SUITE_P(Pipes, ReaderStalls,
                         testing::Values(StallCase{wire_trace, SIGTERM}, StallCase{wire_trace, SIGINT},
                                         StallCase{wire_trace, SIGHUP}, StallCase{dvm_log, SIGTERM},
                                         StallCase{wire_trace, SIGINT, "C-c"}),
                         [](const auto& i) {
                             std::string how = i.param.keys ? "ctrl_c" : signal_name(i.param.sig);
                             return std::string(i.param.out.name) + "_" + how;
                         });

struct LimitCase {
    Output out;
    int blocks;  // ulimit -f: 1024-byte blocks
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.out.name << " " << c.blocks; }

class SizeLimit : public testing::TestWithParam<LimitCase> {};

// The shell's file-size limit reached: the write fails with EFBIG instead
// of the process dying by SIGXFSZ; said as such; the file ends in a whole
// line; the run ends with status 1.
TEST_P(SizeLimit, IsALossSaidAsSuch) {
    const LimitCase& c = GetParam();
    Tmux t(std::string("--signal sine,freq=50 ") + c.out.option + " out.txt", 120, 30, "278\n",
           "ulimit -f " + std::to_string(c.blocks));
    ASSERT_TRUE(t.wait_for(menu)) << t.text() << slurp(t.dir() + "/stderr.txt");
    t.keys(c.out.start);
    const std::string line = std::string(c.out.said) + "out.txt: File too large";
    ASSERT_TRUE(t.wait_for(line)) << t.text();
    t.keys(c.out.leave);
    ASSERT_TRUE(t.wait_for(menu)) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_NE(slurp(t.dir() + "/stderr.txt").find("velkor: " + line + "\n"), std::string::npos)
        << slurp(t.dir() + "/stderr.txt");
    EXPECT_TRUE(t.stty_unchanged());
    std::string file = slurp(t.dir() + "/out.txt");
    ASSERT_FALSE(file.empty());
    EXPECT_LE(file.size(), size_t(c.blocks) * 1024);
    EXPECT_EQ(file.back(), '\n') << "the file ends in a whole line";
}

INSTANTIATE_TEST_SUITE_P(Limits, SizeLimit, testing::Values(LimitCase{dvm_log, 1}, LimitCase{wire_trace, 1024}),
                         [](const auto& i) { return std::string(i.param.out.name); });

}  // namespace
}  // namespace velkor::test

// --keys-file through the real binary, watched for memory: what is not a
// keys file (a device, a FIFO, a file past the bound) is refused at start
// before anything is read, and a script at the bound costs a few times its
// text.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "support/shell.h"
#include "support/workdir.h"

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif

namespace velkor::test {
namespace {

struct Measured {
    int status = -1;
    long max_rss_kb = 0;
    std::string err;  // its standard error
};

// velkor --display none ARGS in the current directory, no standard input;
// its status and the most memory it held. A run that never ends is ended by
// an alarm, far beyond what a loaded machine takes; outside the sanitizers,
// which reserve vast address space, the address space is capped too, so
// that a run that grows without end fails before it troubles the machine.
Measured velkor_measured(const std::string& args) {
    const std::string cmd = "exec " VELKOR_BINARY " --display none " + args;
    pid_t pid = fork();
    if (pid == 0) {
        int err = open("err", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (err < 0 || null < 0 || dup2(err, 2) < 0 || dup2(null, 1) < 0) _exit(126);
        close(0);
#if !defined(UNDER_ASAN)
        struct rlimit cap{4ul << 30, 4ul << 30};
        setrlimit(RLIMIT_AS, &cap);
#endif
        alarm(600);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Measured m;
    int status = 0;
    struct rusage use{};
    if (pid > 0 && wait4(pid, &status, 0, &use) == pid) {
        m.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m.max_rss_kb = use.ru_maxrss;
    }
    m.err = slurp("err");
    return m;
}

std::string first_err_line(const std::string& s) { return s.substr(0, s.find('\n')); }

// More than the run holds for a whole script at the bound, far less than a
// script's steps at tens of bytes a key would take.
constexpr long bound_kb = 24 * 1024;

struct NotTaken {
    const char* name;
    const char* before;  // sh commands in the run's directory first
    const char* file;
    const char* reason;
};
void PrintTo(const NotTaken& c, std::ostream* os) { *os << c.name; }

class KeysFileRefused : public testing::TestWithParam<NotTaken> {};

TEST_P(KeysFileRefused, AtStartInOneLineHavingReadNothing) {
    const NotTaken& c = GetParam();
    WorkDir w;
    std::ofstream("small.keys") << "F10\n";
    if (*c.before) {
        ASSERT_EQ(run_shell(c.before).status, 0) << c.before;
    }
    const Measured small = velkor_measured("--keys-file small.keys");
    ASSERT_EQ(small.status, 0) << small.err;
    const Measured m = velkor_measured(std::string("--keys-file ") + c.file);
    EXPECT_EQ(m.status, 2) << m.err;
    EXPECT_EQ(first_err_line(m.err), std::string("velkor: --keys-file ") + c.file + ": " + c.reason);
    EXPECT_LT(m.max_rss_kb, small.max_rss_kb + bound_kb);
    run_shell("kill $(cat writer.pid 2>/dev/null) 2>/dev/null");
}

INSTANTIATE_TEST_SUITE_P(
    KeysFile, KeysFileRefused,
    testing::Values(NotTaken{"Zeros", "", "/dev/zero", "not a regular file"},
                    NotTaken{"Random", "", "/dev/urandom", "not a regular file"},
                    // A writer that never stops, as `yes` into a FIFO.
                    NotTaken{"AFifoThatNeverEnds", "mkfifo k.fifo && (yes F1 >k.fifo 2>/dev/null & echo $! >writer.pid) >/dev/null",
                             "k.fifo", "not a regular file"},
                    NotTaken{"AFolder", "mkdir k.d", "k.d", "not a regular file"},
                    NotTaken{"FiveMegabytesOfOneQuotedString",
                             "{ printf 'F10 \"'; head -c 5000000 /dev/zero | tr '\\0' a; printf '\"\\n'; } > big.keys",
                             "big.keys", "larger than 1 MiB"}),
    [](const auto& i) { return std::string(i.param.name); });

// A script of one quoted string at the bound (a million keys) is read whole
// and held in a few times its size; F10 first ends the run at once.
TEST(KeysFile, AScriptAtTheBoundCostsAFewTimesItsText) {
    WorkDir w;
    std::ofstream("small.keys") << "F10\n";
    {
        std::ofstream big("big.keys", std::ios::binary);
        big << "F10 \"" << std::string((1u << 20) - 7, 'a') << "\"\n";
    }
    ASSERT_EQ(std::filesystem::file_size("big.keys"), 1u << 20);
    const Measured small = velkor_measured("--keys-file small.keys");
    const Measured big = velkor_measured("--keys-file big.keys");
    EXPECT_EQ(small.status, 0) << small.err;
    EXPECT_EQ(big.status, 0) << big.err;
    EXPECT_LT(big.max_rss_kb - small.max_rss_kb, bound_kb) << big.max_rss_kb << " KB against " << small.max_rss_kb;
}

}  // namespace
}  // namespace velkor::test

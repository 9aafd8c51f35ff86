// A log's file as the run goes on: what is removed reaches no one and is a
// failure; what a FIFO took was delivered, though it cannot be synced; a log
// that one run holds is refused to another.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "services/outputs/linelog.h"
#include "support/pngread.h"

namespace velkor::test {
namespace {

using plat::LineLog;

struct Meanwhile {
    const char* name;
    bool fifo;                                      // the log is a FIFO with a reader
    std::function<void(const std::string&)> event;  // done to the path while the log is open
    const char* fails;                              // what append and sync then say; nullptr: they succeed
};
void PrintTo(const Meanwhile& c, std::ostream* os) { *os << c.name; }

class LogMeanwhile : public testing::TestWithParam<Meanwhile> {};

TEST_P(LogMeanwhile, AFailureIsWhatReachesNoOne) {
    const Meanwhile& c = GetParam();
    TempDir d;
    const std::string path = d.file("log.csv");
    int reader = -1;
    if (c.fifo) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
    }
    LineLog log;
    std::string error;
    ASSERT_TRUE(log.open(path, "h\n", error, LineLog::Share::ThisRunOnly)) << error;
    c.event(path);
    std::string append_error, sync_error;
    bool appended = log.append("1\n", append_error);
    bool synced = log.sync(sync_error);
    if (c.fails) {
        EXPECT_FALSE(appended);
        EXPECT_FALSE(synced);
        EXPECT_EQ(append_error, path + ": " + c.fails);
        EXPECT_EQ(sync_error, path + ": " + c.fails);
    } else {
        EXPECT_TRUE(appended) << append_error;
        EXPECT_TRUE(synced) << sync_error;
    }
    if (reader >= 0) {
        char got[16] = {};
        EXPECT_EQ(read(reader, got, sizeof got), 4);
        EXPECT_STREQ(got, "h\n1\n");
        close(reader);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Log, LogMeanwhile,
    testing::Values(Meanwhile{"Removed", false, [](const std::string& p) { std::remove(p.c_str()); },
                              "the file was removed while being written"},
                    Meanwhile{"Renamed", false, [](const std::string& p) { std::rename(p.c_str(), (p + ".old").c_str()); },
                              nullptr},
                    Meanwhile{"IntoAFifo", true, [](const std::string&) {}, nullptr}),
    [](const auto& i) { return std::string(i.param.name); });

// One run's log is refused to a second, with one line naming it; a log
// that is shared (measurements.csv) takes both, each line whole.
TEST(Log, HeldByOneRunIsRefusedToAnother) {
    TempDir d;
    const std::string path = d.file("log.csv");
    LineLog first, second, shared;
    std::string error;
    ASSERT_TRUE(first.open(path, "h\n", error, LineLog::Share::ThisRunOnly)) << error;
    EXPECT_FALSE(second.open(path, "h\n", error, LineLog::Share::ThisRunOnly));
    EXPECT_EQ(error.rfind(path + ": in use by another run of velkor", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    ASSERT_TRUE(shared.open(path, "h\n", error)) << error;
    ASSERT_TRUE(first.append("1\n", error)) << error;
    ASSERT_TRUE(shared.append("2\n", error)) << error;
    EXPECT_EQ(read_lines(path), (std::vector<std::string>{"h", "1", "2"}));
    first.close();
    EXPECT_TRUE(second.open(path, "h\n", error, LineLog::Share::ThisRunOnly)) << "free again: " << error;
}

}  // namespace
}  // namespace velkor::test

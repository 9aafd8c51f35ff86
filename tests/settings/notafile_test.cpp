// Something other than a file under the name VELKOR.CFG (a FIFO, a device, a
// directory, or a link to one): not readable at start, and F8 writes nothing
// through it and leaves it standing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "keyboard/keywords.h"
#include "settings.h"
#include "settings/cfgdir.h"
#include "support/harness.h"

namespace velkor::test {
namespace {

namespace key = plat::key;

const char* const startmsg = "CAN NOT OPEN CONFIG FILE - USING DEFAULTS - PRESS ANY KEY";
const char* const notafile_openmsg = "CAN NOT OPEN CONFIG FILE - PRESS ANY KEY";

// A FIFO held open at both ends by the test, with a line put in it: a reader
// that takes it for a file reads the line instead of blocking for ever.
class Fifo {
public:
    explicit Fifo(const char* name) {
        if (mkfifo(name, 0666) == 0) fd_ = open(name, O_RDWR | O_NONBLOCK);
    }
    ~Fifo() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool put(const std::string& s) const { return write(fd_, s.data(), s.size()) == ssize_t(s.size()); }
    // What is waiting in it, emptying it.
    std::string drain() const {
        std::string got;
        char buf[256];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
        return got;
    }

private:
    int fd_ = -1;
};

struct KindCase {
    const char* name;
    const char* target;  // what the name is, or where its link points
    bool link;
    mode_t kind;  // S_IFIFO, S_IFCHR or S_IFDIR of what is there
};

class NotAFile : public CfgDir, public testing::WithParamInterface<KindCase> {
protected:
    // Puts the thing in place; false (the test is skipped) where it cannot be made here.
    bool make() {
        const KindCase& c = GetParam();
        const char* at = c.link ? "thing" : "VELKOR.CFG";
        if (c.kind == S_IFIFO) {
            fifo_.emplace(at);
            if (!fifo_->ok() || !fifo_->put(line)) return false;
        } else if (c.kind == S_IFDIR) {
            if (mkdir(at, 0700) != 0) return false;
        } else if (!c.link) {
            // A device node of /dev/null's numbers: only root may make one.
            if (mknod(at, S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
        }
        if (c.link && symlink(c.target ? c.target : "thing", "VELKOR.CFG") != 0) return false;
        return true;
    }
    // The name still stands for the same kind of thing.
    void expect_unchanged() const {
        struct stat st;
        ASSERT_EQ(lstat("VELKOR.CFG", &st), 0);
        EXPECT_EQ(bool(S_ISLNK(st.st_mode)), GetParam().link);
        ASSERT_EQ(stat("VELKOR.CFG", &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, GetParam().kind);
        if (fifo_) {
            EXPECT_EQ(fifo_->drain(), line) << "neither read from nor written to";
        }
        std::vector<std::string> made{"VELKOR.CFG"};
        if (GetParam().link && !GetParam().target) made.push_back("thing");  // sorted: capitals first
        EXPECT_EQ(names(), made) << "no file left over";
    }
    static constexpr const char* line = "378\n";
    std::optional<Fifo> fifo_;
};

TEST_P(NotAFile, IsNotReadAtStart) {
    if (!make()) GTEST_SKIP() << "cannot make " << GetParam().name << " here";
    Harness h;
    dataport = 0x123;
    h.keys.add(key::Enter);
    EXPECT_EQ(h.call([] { rdconfig(); }), 0);
    EXPECT_EQ(h.line(0), startmsg);
    EXPECT_EQ(dataport, 0x278);
    EXPECT_EQ(statusport, 0x279);
    EXPECT_EQ(h.keys.pending(), 0u) << "waits for one key";
    expect_unchanged();
}

TEST_P(NotAFile, F8WritesNothingThroughIt) {
    if (!make()) GTEST_SKIP() << "cannot make " << GetParam().name << " here";
    Harness h;
    h.keys.add(key::Enter);  // past the start-up message
    h.keys.add(key::F8);
    h.keys.add(*key::ascii('1'));
    EXPECT_EQ(h.run(), -1);
    EXPECT_EQ(h.line(0), notafile_openmsg);
    EXPECT_EQ(h.line(13), "") << "the screen was cleared";
    EXPECT_EQ(dataport, 0x378) << "the chosen port all the same";
    expect_unchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, NotAFile,
    testing::Values(KindCase{"fifo", nullptr, false, S_IFIFO}, KindCase{"link_to_fifo", nullptr, true, S_IFIFO},
                    KindCase{"char_device", nullptr, false, S_IFCHR},
                    KindCase{"link_to_dev_null", "/dev/null", true, S_IFCHR},
                    KindCase{"link_to_dev_zero", "/dev/zero", true, S_IFCHR},
                    KindCase{"link_to_directory", nullptr, true, S_IFDIR}),
    [](const testing::TestParamInfo<KindCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test

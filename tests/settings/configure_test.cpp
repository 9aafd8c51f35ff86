#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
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

const char* const prompt = "Select port LPT1 or LPT2 (1/2) :";
const char* const complete = "complete - press any key";
const char* const openmsg = "CAN NOT OPEN CONFIG FILE - PRESS ANY KEY";
const char* const writemsg = "CAN NOT WRITE CONFIG FILE - PRESS ANY KEY";
const char* const f8line = "                        F8  - CONFIGURE";

// F8 from the menu, then the given keys; the run stops at the first wait the
// script does not cover. Without a readable file, a key first passes the
// start-up message.
int press_f8(Harness& h, std::vector<uint16_t> keys) {
    if (!CfgDir::get("VELKOR.CFG")) h.keys.add(key::Enter);
    h.keys.add(key::F8);
    for (uint16_t k : keys) h.keys.add(k);
    return h.run();
}

uint16_t ch(char c) { return *key::ascii(uint8_t(c)); }

struct ChoiceCase {
    const char* label;
    std::optional<std::string> old;  // the file before, if any
    std::vector<uint16_t> keys;      // ending with the digit that chooses
    std::string file;                // the whole file afterwards
    int16_t port;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.label; }

class Choice : public CfgDir, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, SwitchesAtOnceAndWritesTheFile) {
    const ChoiceCase& c = GetParam();
    if (c.old) put("VELKOR.CFG", *c.old);
    Harness h;
    EXPECT_EQ(press_f8(h, c.keys), -1);  // waiting at "press any key"

    EXPECT_EQ(dataport, c.port);
    EXPECT_EQ(statusport, c.port + 1);
    EXPECT_EQ(get("VELKOR.CFG"), c.file);
    EXPECT_EQ(names(), std::vector<std::string>{"VELKOR.CFG"}) << "no file left over";
    // The prompt below the menu, nothing echoed, the confirmation after it.
    EXPECT_EQ(h.line(13), f8line);
    EXPECT_EQ(h.line(16), std::string(prompt) + complete);
    EXPECT_EQ(h.pc.text.cursor_row(), 17);
    EXPECT_EQ(h.pc.text.cursor_col(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Choice,
    testing::Values(ChoiceCase{"one_new_file", std::nullopt, {ch('1')}, "378\n", 0x378},
                    ChoiceCase{"two_over_lpt1", "378\n", {ch('2')}, "278\n", 0x278},
                    ChoiceCase{"same_port_rewritten", "0x278 written by hand\r\nmore\n", {ch('2')}, "278\n", 0x278},
                    ChoiceCase{"shorter_over_longer", "3bc and a long tail\n", {ch('1')}, "378\n", 0x378},
                    ChoiceCase{"other_keys_swallowed",
                               "278\n",
                               {key::Esc, key::Enter, ch('3'), key::F1, key::F8, ch('0'), ch('q'), ch('1')},
                               "378\n",
                               0x378}),
    [](const testing::TestParamInfo<ChoiceCase>& i) { return std::string(i.param.label); });

TEST_F(CfgDir, ThePromptWaitsOnThroughOtherKeys) {
    put("VELKOR.CFG", "278\n");
    Harness h;
    EXPECT_EQ(press_f8(h, {key::Esc, key::Enter, ch('3'), key::F1, key::F10}), -1);
    EXPECT_EQ(h.line(16), prompt);
    EXPECT_EQ(h.pc.text.cursor_col(), 32);
    EXPECT_EQ(dataport, 0x278);
    EXPECT_EQ(get("VELKOR.CFG"), "278\n");
    EXPECT_EQ(h.keys.pending(), 0u);
}

TEST_F(CfgDir, BackToTheMenuAfterAKey) {
    Harness h;
    EXPECT_EQ(press_f8(h, {ch('1'), ch('x'), key::F10}), 0);
    EXPECT_EQ(get("VELKOR.CFG"), "378\n");
}

TEST_F(CfgDir, ASymbolicLinkIsReplacedAndItsTargetUntouched) {
    put("target", "3bc\n");
    ASSERT_EQ(symlink("target", "VELKOR.CFG"), 0);
    ASSERT_EQ(symlink("/nonexistent/dir/file", "dangling"), 0);
    Harness h;
    press_f8(h, {ch('1')});
    EXPECT_EQ(h.line(16), std::string(prompt) + complete);
    struct stat st;
    ASSERT_EQ(lstat("VELKOR.CFG", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(get("VELKOR.CFG"), "378\n");
    EXPECT_EQ(get("target"), "3bc\n");
}

TEST_F(CfgDir, ADanglingSymbolicLinkIsReplaced) {
    ASSERT_EQ(symlink("/nonexistent/dir/file", "VELKOR.CFG"), 0);
    Harness h;
    press_f8(h, {ch('2')});
    EXPECT_EQ(h.line(16), std::string(prompt) + complete);
    EXPECT_EQ(get("VELKOR.CFG"), "278\n");
}

// What a failed F8 shows: the message on a cleared screen, a key waited for,
// and the chosen port in force all the same.
void expect_failure(const Harness& h, const char* message) {
    EXPECT_EQ(h.line(0), message);
    EXPECT_EQ(h.line(13), "") << "the screen was cleared";
    EXPECT_EQ(h.pc.text.cursor_row(), 1);
    EXPECT_EQ(dataport, 0x378);
    EXPECT_EQ(statusport, 0x379);
}

TEST_F(CfgDir, AWriteProtectedFileKeepsItsContent) {
    put("VELKOR.CFG", "278\n");
    ASSERT_EQ(chmod("VELKOR.CFG", 0444), 0);
    Harness h;
    EXPECT_EQ(press_f8(h, {ch('1')}), -1);
    expect_failure(h, openmsg);
    EXPECT_EQ(get("VELKOR.CFG"), "278\n");
    EXPECT_EQ(names(), std::vector<std::string>{"VELKOR.CFG"});

    Harness next;  // the next start reads the old file
    next.call([] { rdconfig(); });
    EXPECT_EQ(dataport, 0x278);
}

TEST_F(CfgDir, ADirectoryNamedLikeTheFileCannotBeOpened) {
    ASSERT_EQ(mkdir("VELKOR.CFG", 0700), 0);
    Harness h;
    h.keys.add(key::Enter);  // past the start-up message: a directory is not readable
    EXPECT_EQ(press_f8(h, {ch('1')}), -1);
    expect_failure(h, openmsg);
    struct stat st;
    ASSERT_EQ(lstat("VELKOR.CFG", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(names(), std::vector<std::string>{"VELKOR.CFG"}) << "no file left over";
}

// Ignores SIGXFSZ and lets no file grow, for as long as it lives.
class NoFileGrowth {
public:
    NoFileGrowth() {
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit zero = old_;
        zero.rlim_cur = 0;
        ok_ = setrlimit(RLIMIT_FSIZE, &zero) == 0;
    }
    ~NoFileGrowth() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    sighandler_t old_handler_;
    bool ok_;
};

TEST_F(CfgDir, AFailingWriteLeavesTheOldFileWhole) {
    put("VELKOR.CFG", "278\n");
    Harness h;
    {
        NoFileGrowth limit;
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(press_f8(h, {ch('1')}), -1);
    }
    expect_failure(h, writemsg);
    EXPECT_EQ(get("VELKOR.CFG"), "278\n");
    EXPECT_EQ(names(), std::vector<std::string>{"VELKOR.CFG"}) << "the temporary file is gone";
}

TEST_F(CfgDir, AFailingWriteWithNoOldFileLeavesNone) {
    Harness h;
    {
        NoFileGrowth limit;
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(press_f8(h, {ch('1')}), -1);
    }
    expect_failure(h, writemsg);
    EXPECT_TRUE(names().empty());
}

// Runs F8 in a child process that cannot write the directory: as root,
// permission bits stop nothing, so the child gives up root first. It
// reports rows 0 and 16 of the screen through a pipe.
std::string f8_unwritable_dir(const std::string& dir, bool no_growth) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            out = "skip";
        } else if (chdir(dir.c_str()) != 0) {
            out = "chdir failed";
        } else {
            Harness h;
            std::optional<NoFileGrowth> limit;
            if (no_growth) limit.emplace();
            press_f8(h, {ch('1')});
            out = h.line(0) + "|" + h.line(16);
        }
        ssize_t n = write(fds[1], out.data(), out.size());
        (void)n;
        _exit(0);
    }
    close(fds[1]);
    std::string got;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got;
}

struct LockedDirCase {
    const char* label;
    std::optional<std::string> old;  // the file before, if any
    mode_t mode;                     // its mode
    bool no_growth;                  // writing fails
    std::string shown;               // rows 0 and 16
    std::string file;                // the file afterwards ("" for none)
};

void PrintTo(const LockedDirCase& c, std::ostream* os) { *os << c.label; }

class LockedDir : public CfgDir, public testing::WithParamInterface<LockedDirCase> {};

// A directory that takes no new file: where the file itself may be written,
// F8 writes it in place, as opening it for writing did.
TEST_P(LockedDir, WritesInPlaceWhereTheFileMayBeWritten) {
    const LockedDirCase& c = GetParam();
    ino_t inode = 0;
    if (c.old) {
        put("VELKOR.CFG", *c.old);
        ASSERT_EQ(chmod("VELKOR.CFG", c.mode), 0);
        struct stat st;
        ASSERT_EQ(stat("VELKOR.CFG", &st), 0);
        inode = st.st_ino;
    }
    ASSERT_EQ(chmod(dir().c_str(), 0555), 0);
    std::string got = f8_unwritable_dir(dir(), c.no_growth);
    if (got == "skip") GTEST_SKIP() << "running as root and cannot give up root to make the directory unwritable";
    EXPECT_EQ(got, c.shown);
    if (!c.old) {
        EXPECT_TRUE(names().empty());
        return;
    }
    EXPECT_EQ(get("VELKOR.CFG"), c.file);
    EXPECT_EQ(names(), std::vector<std::string>{"VELKOR.CFG"});
    struct stat st;
    ASSERT_EQ(stat("VELKOR.CFG", &st), 0);
    EXPECT_EQ(st.st_ino, inode) << "the same file";
    EXPECT_EQ(st.st_mode & 07777, c.mode);
}

const std::string done = "|" + std::string(prompt) + complete;

INSTANTIATE_TEST_SUITE_P(
    Settings, LockedDir,
    testing::Values(LockedDirCase{"file_writable", "278\n", 0666, false, done, "378\n"},
                    LockedDirCase{"longer_file_cut_to_the_line", "0x278 written by hand\r\nmore\n", 0666, false,
                                  done, "378\n"},
                    LockedDirCase{"file_write_protected", "278\n", 0444, false, std::string(openmsg) + "|", "278\n"},
                    LockedDirCase{"failed_write_keeps_the_old_content", "278\n", 0666, true,
                                  std::string(writemsg) + "|", "278\n"},
                    LockedDirCase{"no_file", std::nullopt, 0, false, std::string(openmsg) + "|", ""}),
    [](const testing::TestParamInfo<LockedDirCase>& i) { return std::string(i.param.label); });

struct KeepCase {
    const char* label;
    mode_t mode;
    bool other_owner;  // owned by nobody:nogroup, which only root can arrange
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.label; }

class Keeps : public CfgDir, public testing::WithParamInterface<KeepCase> {};

// The new file takes the old one's place with its mode, owner and group, not
// the ones a new file would get.
TEST_P(Keeps, TheOldFilesModeOwnerAndGroup) {
    const KeepCase& c = GetParam();
    put("VELKOR.CFG", "278\n");
    ASSERT_EQ(chmod("VELKOR.CFG", c.mode), 0);
    if (c.other_owner && chown("VELKOR.CFG", 65534, 65534) != 0) GTEST_SKIP() << "only root may give a file away";
    struct stat before;
    ASSERT_EQ(stat("VELKOR.CFG", &before), 0);
    Harness h;
    press_f8(h, {ch('1')});
    EXPECT_EQ(h.line(16), std::string(prompt) + complete);
    EXPECT_EQ(get("VELKOR.CFG"), "378\n");
    struct stat after;
    ASSERT_EQ(stat("VELKOR.CFG", &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
}

INSTANTIATE_TEST_SUITE_P(Settings, Keeps,
                         testing::Values(KeepCase{"private_0600", 0600, false}, KeepCase{"group_0640", 0640, false},
                                         KeepCase{"everyone_0666", 0666, false},
                                         KeepCase{"nobodys_file", 0664, true}),
                         [](const testing::TestParamInfo<KeepCase>& i) { return std::string(i.param.label); });

}  // namespace
}  // namespace velkor::test

/*
 * Drives the hardware port backend through plat::Lpt against the fake bus and checks which port is
 * opened and claimed, which bytes reach it, what the status register reads and what the user is
 * told. A test first fills bus() with ports and results, then calls make(), because the ports are
 * looked up while the backend is built. Reads and writes through port then leave their trace in
 * bus().log, and port->name() gives the current state or fault. finish() ends the backend and
 * returns what is still wrong. The --list-ports tests call plat::list_ports directly and never
 * build a backend.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "port/hw/fake1284.h"
#include "port/hw/hwport.h"
#include "port/lpt.h"

namespace velkor::test {
namespace {

using fake1284::bus;
using fake1284::entries;
using fake1284::Port;
using Log = std::vector<std::string>;

// The remaining fields keep Port's defaults, so the port opens exclusively and both open and claim
// succeed. The arguments come address first, while Port itself starts with the name.
Port kernel(unsigned long base, const char* file, const char* name) { return Port{name, base, file}; }

// An address libieee1284 guesses when the kernel found no port.
Port guessed(unsigned long base) {
    char name[16];
    // The name is the address in lower-case hex, so 0x3BC becomes "0x3bc".
    std::snprintf(name, sizeof name, "0x%lx", base);
    Port p{name, base, "/dev/port"};
    // An exclusive open of this port fails, so the backend needs a second, plain open to get it.
    p.exclusive = false;
    return p;
}

// A port the kernel found whose ppdev device file did not open for this user:
// libieee1284 lists it with no device file and reaches it only by raw I/O.
Port no_ppdev(unsigned long base, const char* name) {
    // The kernel's name is kept because, with no file to show, the expected texts tell the port by
    // it: "hw 0x378 parport0".
    Port p{name, base, ""};
    p.exclusive = false;
    return p;
}

// Shared by the plain tests and by the parameterized suites derived from it, so the checks in
// TearDown() hold for all of them.
class Backend : public testing::Test {
protected:
    // The bus outlives a single test, so ports, forced errors and log entries would otherwise
    // carry over into the next one.
    void SetUp() override { fake1284::reset(); }
    void TearDown() override {
        // The backend must be gone before the checks, since its end is what releases the port and
        // frees the list. After finish(), or in a test that never called make(), port is already
        // null and this does nothing.
        port.reset();
        EXPECT_EQ(bus().misuse, Log{});
        EXPECT_EQ(bus().lists_out, 0) << "the port list is freed";
    }

    // Call it after bus() is set up: a port added later would not be in the list the backend took.
    // raw_io plays the part of the --raw-io option.
    void make(bool raw_io = false) {
        // Stderr is caught apart from error, so a test can tell a message handed back to the
        // caller from one the backend prints by itself.
        testing::internal::CaptureStderr();
        port = std::make_unique<plat::Lpt>(plat::make_hw_port(raw_io, error));
        said = testing::internal::GetCapturedStderr();
        ASSERT_NE(port, nullptr);
    }
    // Ends the backend as the program's exit does: what the end of the run
    // says of it on stderr (what is still wrong), and anything it said itself.
    std::string finish() {
        // Asked before port.reset(), which destroys the device, and kept as a string of its own so
        // that it outlives it. As port is null afterwards, finish() can be called only once in a
        // test.
        const std::string wrong = port->device().still_wrong();
        testing::internal::CaptureStderr();
        port.reset();
        const std::string more = testing::internal::GetCapturedStderr();
        // Nothing wrong gives no line at all, not a bare prefix, so a clean end compares equal to
        // "".
        return (wrong.empty() ? "" : "velkor: " + wrong + "\n") + more;
    }

    std::unique_ptr<plat::Lpt> port;  // the PC's port, the real unit's side behind it
    // Filled by make_hw_port when no port can be used; stays empty when one may be.
    std::string error;
    // What was printed on stderr while make() built the backend.
    std::string said;
};

// The real libieee1284 on a ppdev device file (tests/e2e/realunit_e2e_test)
// covers a port not there, a port without pin-level access, a port taken by
// another program and a kernel port without its device file; this double
// stands for the failures that device cannot bring about.

// --- which port is claimed --------------------------------------------------

struct ChoiceCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters,
    // digits and underscores.
    const char* label;
    std::vector<Port> ports;
    bool raw_io;
    uint16_t base;
    std::string name;  // the status line afterwards
    // Whether the accesses are expected to reach the wire; if not, name holds the reason instead
    // of the port.
    bool claimed;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.label; }

// Backend is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class Choice : public Backend, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(Choice, ByBaseAddress) {
    const ChoiceCase& c = GetParam();
    bus().ports = c.ports;
    make(c.raw_io);
    // This first access is what makes the backend look for the port at this base and claim it.
    port->write(c.base, 0x7F, 0);
    uint8_t s = port->read(uint16_t(c.base + 1), 1);
    EXPECT_EQ(port->name(), c.name);
    char data[32], status[32];
    // Built in the log's own format, lower-case hex without padding: base 0x3BC gives "data 0x3bc
    // 7f".
    std::snprintf(data, sizeof data, "data 0x%x 7f", c.base);
    std::snprintf(status, sizeof status, "status 0x%x", c.base);
    if (c.claimed) {
        EXPECT_EQ(entries("data"), Log{data});
        EXPECT_EQ(entries("status"), Log{status});
        EXPECT_EQ(s, 0xFF) << "0x78 from the lines, BUSY inverted, bits 0..2 high";
    } else {
        EXPECT_EQ(entries("data"), Log{}) << "nothing reaches a port not claimed";
        // 0x7F is what lines that are all high give: 0xF8 with BUSY inverted is 0x78, and bits
        // 0..2 add 0x07.
        EXPECT_EQ(s, 0x7F) << "reads as an idle port";
    }
}

// 0x278 stands first on purpose: a backend that took the first port in the list would fail the
// lpt1 cases.
const std::vector<Port> two_kernel = {kernel(0x278, "/dev/parport1", "parport1"),
                                      kernel(0x378, "/dev/parport0", "parport0")};
const std::vector<Port> legacy = {guessed(0x278), guessed(0x378), guessed(0x3BC)};
// Shared by the Choice and Start tables. It is a plain pointer, so the text before it must be a
// std::string for + to join them.
const char* const ppdev_fix = "add your user to group lp and log in again, or load the ppdev module";
const char* const raw_only =
    "the port at 0x378 is reachable only through /dev/port or raw I/O, which can reach other hardware: run as "
    "root with --raw-io to use it";

// The pairs matter here: legacy is refused without raw I/O and used with it, and so is the port
// without ppdev. In kernel_before_guessed the same address is listed twice, the guess first and
// raw I/O allowed, and the kernel's port must still win.
INSTANTIATE_TEST_SUITE_P(
    Ports, Choice,
    testing::Values(
        ChoiceCase{"lpt1_of_two", two_kernel, false, 0x378, "hw 0x378 /dev/parport0", true},
        ChoiceCase{"lpt2_of_two", two_kernel, false, 0x278, "hw 0x278 /dev/parport1", true},
        ChoiceCase{"kernel_before_guessed", {guessed(0x378), kernel(0x378, "/dev/parport0", "parport0")}, true,
                   0x378, "hw 0x378 /dev/parport0", true},
        ChoiceCase{"guessed_refused", legacy, false, 0x378, raw_only, false},
        ChoiceCase{"guessed_with_raw_io", legacy, true, 0x378, "hw 0x378 /dev/port", true},
        ChoiceCase{"raw_io_without_file", {Port{"0x3bc", 0x3BC, ""}}, true, 0x3BC, "hw 0x3bc raw I/O", true},
        ChoiceCase{"kernel_port_without_ppdev", {no_ppdev(0x378, "parport0")}, false, 0x378,
                   std::string("cannot open the port at 0x378 parport0 through ppdev: ") + ppdev_fix, false},
        ChoiceCase{"kernel_port_without_ppdev_raw_io", {no_ppdev(0x378, "parport0")}, true, 0x378,
                   "hw 0x378 parport0", true},
        ChoiceCase{"none_at_all", {}, true, 0x378, "no parallel port at 0x378 (ports found: none)", false}),
    [](const testing::TestParamInfo<ChoiceCase>& i) { return std::string(i.param.label); });

TEST_F(Backend, OpensExclusivelyWhereThePortAllows) {
    bus().ports = {kernel(0x378, "/dev/parport0", "parport0"), guessed(0x278)};
    make(true);
    port->write(0x378, 0xFF, 0);
    port->write(0x278, 0xFF, 1);
    // The kernel's port opens at the first attempt. The guessed one refuses the exclusive open and
    // is opened again without it, hence three entries for two ports.
    EXPECT_EQ(entries("open"), (Log{"open 0x378 excl", "open 0x278 excl", "open 0x278"}));
    EXPECT_EQ(entries("dir"), Log{"dir 0x378 out"}) << "the control register of a raw port is left alone";
}

// --- the wire ---------------------------------------------------------------

struct StatusCase {
    int lines;   // ieee1284_read_status: IEEE 1284 sense
    uint8_t pc;  // the PC's status register: bits 0..2 have no pins and read 1
};

class Busy : public Backend, public testing::WithParamInterface<StatusCase> {};

TEST_P(Busy, IsInvertedAsThePcRegisterDeliversIt) {
    bus().ports = two_kernel;
    bus().status = GetParam().lines;
    make();
    // The expected value is the lines with bit 7 flipped and bits 0..2 set: 0x70 becomes 0xF0,
    // then 0xF7; 0xF7 becomes 0x77 and stays so.
    EXPECT_EQ(port->read(0x379, 0), GetParam().pc);
}

INSTANTIATE_TEST_SUITE_P(Status, Busy,
                         testing::Values(StatusCase{0x00, 0x87},   // all low: BUSY reads 1
                                         StatusCase{0x80, 0x07},   // BUSY high reads 0
                                         StatusCase{0x78, 0xFF},   // idle lines, no answer
                                         StatusCase{0x70, 0xF7},   // the unit answers: ERROR low
                                         StatusCase{0xF7, 0x77},   // every data pin high
                                         StatusCase{0x08, 0x8F}),  // every data pin low
                         [](const testing::TestParamInfo<StatusCase>& i) {
                             // The cases have no label, so the value names them: 0x70 gives
                             // "lines_70". Two rows with the same lines would clash.
                             char name[24];
                             std::snprintf(name, sizeof name, "lines_%02x", unsigned(i.param.lines));
                             return std::string(name);
                         });

// Repeats are deliberate: the same byte written twice and two reads in a row must each show up, so
// nothing may be cached or merged. Opening, claiming and setting the direction happen once, ahead
// of the first byte.
TEST_F(Backend, EveryWriteReachesTheWireInOrder) {
    bus().ports = two_kernel;
    make();
    port->write(0x378, 0xFF, 0);
    port->write(0x378, 0xFF, 1);
    port->read(0x379, 2);
    port->write(0x378, 0x7F, 3);
    port->read(0x379, 4);
    port->read(0x379, 5);
    port->write(0x378, 0x7F, 6);
    EXPECT_EQ(bus().log, (Log{"open 0x378 excl", "claim 0x378", "dir 0x378 out", "data 0x378 ff", "data 0x378 ff",
                              "status 0x378", "data 0x378 7f", "status 0x378", "status 0x378",
                              "data 0x378 7f"}));
}

// The old port is released and closed before the new one is opened, so two ports are never held
// together. The list is kept across the switch and freed only at the end.
TEST_F(Backend, ASwitchOfPortReleasesAndClaimsAnew) {
    bus().ports = two_kernel;
    make();
    port->write(0x278, 0xE0, 0);
    port->write(0x378, 0xF0, 1);
    EXPECT_EQ(port->name(), std::string("hw 0x378 /dev/parport0"));
    EXPECT_EQ(bus().log, (Log{"open 0x278 excl", "claim 0x278", "dir 0x278 out", "data 0x278 e0", "release 0x278",
                              "close 0x278", "open 0x378 excl", "claim 0x378", "dir 0x378 out", "data 0x378 f0"}));
    bus().log.clear();
    EXPECT_EQ(finish(), "");
    EXPECT_EQ(bus().log, (Log{"release 0x378", "close 0x378", "free"}));
}

// The missing port is asked for both before and after the working one. Only the second time is
// there a claim to give up, so exactly one release is expected.
TEST_F(Backend, LeavingForAMissingPortReleasesTheOldOne) {
    bus().ports = {kernel(0x278, "/dev/parport0", "parport0")};
    make();
    port->write(0x378, 0xFF, 0);
    port->write(0x278, 0xFF, 1);
    port->write(0x378, 0xFF, 2);
    EXPECT_EQ(port->name(), std::string("no parallel port at 0x378 (ports found: 0x278 /dev/parport0)"));
    EXPECT_EQ(entries("release"), Log{"release 0x278"});
}

// F8 names the port chosen at once, and a port that was missing is no longer
// said at the end once the port in use works.
TEST_F(Backend, AChosenPortIsClaimedAtOnceAndAMissingOneForgottenWhenTheNextWorks) {
    bus().ports = {kernel(0x278, "/dev/parport0", "parport0")};
    make();
    port->write(0x378, 0xFF, 0);
    EXPECT_EQ(port->name(), std::string("no parallel port at 0x378 (ports found: 0x278 /dev/parport0)"));
    port->chosen(0x278, 1);
    EXPECT_EQ(port->name(), std::string("hw 0x278 /dev/parport0")) << "before any exchange";
    EXPECT_EQ(entries("claim"), Log{"claim 0x278"});
    port->write(0x278, 0xFF, 2);
    // The write finds the port already claimed by chosen() and must use that claim.
    EXPECT_EQ(entries("claim"), Log{"claim 0x278"}) << "claimed once";
    EXPECT_EQ(finish(), "") << "what was wrong is no longer true";
}

// The reverse of the test above: the fault comes last, so a port that worked earlier must not hide
// it.
TEST_F(Backend, AMissingPortChosenLastIsSaidAtTheEnd) {
    bus().ports = {kernel(0x278, "/dev/parport0", "parport0")};
    make();
    port->write(0x278, 0xFF, 0);
    port->chosen(0x378, 1);
    const std::string why = "no parallel port at 0x378 (ports found: 0x278 /dev/parport0)";
    EXPECT_EQ(port->name(), why);
    EXPECT_EQ(finish(), "velkor: " + why + "\n");
}

// --- failures -----------------------------------------------------------------

struct FailCase {
    const char* label;
    // Results for the two steps in turn, open and then claim; each errno goes with the result
    // before it.
    int open_result, open_errno, caps, claim_result, claim_errno;
    std::string why;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.label; }

class Failure : public Backend, public testing::WithParamInterface<FailCase> {};

// The same as Port's default, so a case fails by its open or claim result and not for want of pin
// access.
constexpr int raw = CAP1284_RAW | CAP1284_COMPAT;

TEST_P(Failure, SaysWhyInOneLineAndReadsAsAnIdlePort) {
    const FailCase& c = GetParam();
    Port p = kernel(0x378, "/dev/parport0", "parport0");
    p.open_result = c.open_result;
    p.open_errno = c.open_errno;
    p.caps = c.caps;
    p.claim_result = c.claim_result;
    p.claim_errno = c.claim_errno;
    bus().ports = {p};
    make();
    EXPECT_EQ(error, "") << "a port exists, so nothing is said at start";
    // Many accesses, so that a backend trying again on each one would show up in the count of
    // opens below.
    for (int i = 0; i < 100; ++i) {
        port->write(0x378, 0x7F, uint64_t(i));
        EXPECT_EQ(port->read(0x379, uint64_t(i)), 0x7F);
    }
    EXPECT_EQ(port->name(), c.why);
    // The reason also serves as the status line, which has room for one line only.
    EXPECT_EQ(c.why.find('\n'), std::string::npos);
    EXPECT_EQ(entries("open").size(), 1u) << "one attempt, not one per access";
    EXPECT_EQ(entries("data"), Log{});
    EXPECT_EQ(finish(), "velkor: " + c.why + "\n") << "said again once the terminal is back";
}

// The errno picks the words: EACCES and EPERM share one text, and a claim refused with EBUSY or
// ENXIO counts as taken. An errno without a text of its own, such as EIO, is shown in the system's
// words, and E1284_NOMEM by the library's number, -6.
INSTANTIATE_TEST_SUITE_P(
    Reasons, Failure,
    testing::Values(
        FailCase{"no_permission", E1284_INIT, EACCES, raw, E1284_OK, 0,
                 "no permission to open the port at 0x378 /dev/parport0: add your user to group lp and log in "
                 "again"},
        FailCase{"not_permitted", E1284_SYS, EPERM, raw, E1284_OK, 0,
                 "no permission to open the port at 0x378 /dev/parport0: add your user to group lp and log in "
                 "again"},
        FailCase{"taken", E1284_SYS, EBUSY, raw, E1284_OK, 0,
                 "the port at 0x378 /dev/parport0 is taken by another program or driver"},
        FailCase{"not_set_up", E1284_INIT, 0, raw, E1284_OK, 0,
                 "the port at 0x378 /dev/parport0 could not be set up (another program or driver may hold it)"},
        FailCase{"no_device", E1284_INIT, ENODEV, raw, E1284_OK, 0,
                 "the port at 0x378 /dev/parport0 has no device (is the ppdev module loaded?)"},
        FailCase{"io_error", E1284_SYS, EIO, raw, E1284_OK, 0,
                 "cannot open the port at 0x378 /dev/parport0: Input/output error"},
        FailCase{"claim_taken", E1284_OK, 0, raw, E1284_SYS, EBUSY,
                 "the port at 0x378 /dev/parport0 is taken by another program or driver"},
        FailCase{"claim_refused", E1284_OK, 0, raw, E1284_SYS, ENXIO,
                 "the port at 0x378 /dev/parport0 is taken by another program or driver"},
        FailCase{"claim_no_memory", E1284_OK, 0, raw, E1284_NOMEM, 0,
                 "cannot claim the port at 0x378 /dev/parport0: libieee1284 error -6"}),
    [](const testing::TestParamInfo<FailCase>& i) { return std::string(i.param.label); });

TEST_F(Backend, AFailedOpenClosesWhatItOpened) {
    Port p = kernel(0x378, "/dev/parport0", "parport0");
    p.claim_result = E1284_SYS;
    p.claim_errno = EBUSY;
    bus().ports = {p};
    make();
    port->write(0x378, 0xFF, 0);
    // The open succeeded and the claim did not, so the port is closed but not released; releasing
    // an unclaimed port would count as misuse. No "free" yet, as the backend still lives.
    EXPECT_EQ(bus().log, (Log{"open 0x378 excl", "claim 0x378", "close 0x378"}));
}

// A failed lookup still yields a usable backend: it reads as an idle port, and its name puts the
// address asked for before the library's error.
TEST_F(Backend, ThePortsCannotBeListed) {
    bus().find_result = E1284_NOMEM;
    make();
    const std::string why = "cannot look for parallel ports (libieee1284 error -6)";
    EXPECT_EQ(error, why);
    EXPECT_EQ(said, "") << "the caller says it, with the time where a run wants one";
    EXPECT_EQ(port->read(0x379, 0), 0x7F);
    EXPECT_EQ(port->name(), "no parallel port at 0x378: " + why);
}

// --- what is said at start ----------------------------------------------------

struct StartCase {
    const char* label;
    std::vector<Port> ports;
    bool raw_io;
    std::string line;  // empty: some port may be used
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.label; }

class Start : public Backend, public testing::WithParamInterface<StartCase> {};

TEST_P(Start, SaysWhenNoPortCanBeUsed) {
    const StartCase& c = GetParam();
    bus().ports = c.ports;
    make(c.raw_io);
    EXPECT_EQ(error, c.line);
    EXPECT_EQ(said, "") << "the caller says it, with the time where a run wants one";
    EXPECT_EQ(port->name(), c.line.empty() ? "hw: port claimed at the first exchange" : c.line);
    EXPECT_EQ(bus().log, Log{}) << "nothing is opened before the program's first exchange";
    // Where a port may be used, this access claims it and nothing is wrong. Where none can be, the
    // reason was already handed over in error, so the end must not repeat it; in the Failure cases
    // error was empty and the end does say it.
    port->write(0x378, 0xFF, 0);
    EXPECT_EQ(finish(), "") << "said once only";
}

// An empty list gives the same line with or without raw I/O. The other refusals name the ports in
// list order, so the expected texts depend on the order in legacy and in the braces.
INSTANTIATE_TEST_SUITE_P(
    Ports, Start,
    testing::Values(StartCase{"kernel_port", two_kernel, false, ""},
                    StartCase{"guessed_with_raw_io", legacy, true, ""},
                    StartCase{"no_port", {}, false, "no parallel port found: the unit will not respond"},
                    StartCase{"no_port_raw_io", {}, true, "no parallel port found: the unit will not respond"},
                    StartCase{"only_guessed",
                              legacy,
                              false,
                              "no parallel port found by the kernel, only guessed addresses reached through "
                              "/dev/port or raw I/O (0x278 /dev/port, 0x378 /dev/port, 0x3bc /dev/port): run "
                              "as root with --raw-io to use them"},
                    StartCase{"kernel_ports_without_ppdev",
                              {no_ppdev(0x278, "parport1"), no_ppdev(0x378, "parport0")},
                              false,
                              std::string("the kernel found parallel ports (0x278 parport1, 0x378 parport0) but none "
                                          "can be opened through ppdev: ") +
                                  ppdev_fix},
                    StartCase{"kernel_ports_without_ppdev_raw_io", {no_ppdev(0x378, "parport0")}, true, ""}),
    [](const testing::TestParamInfo<StartCase>& i) { return std::string(i.param.label); });

// --- --list-ports ---------------------------------------------------------------

std::string listed(int& status) {
    // open_memstream sets text and size for good only when the stream is closed, so both are read
    // after fclose. The buffer then belongs to the caller, who copies it by its size and frees it.
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    status = plat::list_ports(out);
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

TEST_F(Backend, ListsThePortsWithAddressAndDevice) {
    bus().ports = {kernel(0x378, "/dev/parport0", "parport0"), guessed(0x278)};
    // Starts at a value the call should not give, so the 0 below must come from list_ports.
    int status = -1;
    EXPECT_EQ(listed(status),
              "0x378   /dev/parport0    parport0\n"
              "0x278   /dev/port        (guessed address: only with --raw-io, as root)\n");
    EXPECT_EQ(status, 0);
    // Listing only looks: no port is opened or claimed, and the list is freed before the call
    // returns.
    EXPECT_EQ(bus().log, Log{"free"});
}

// Finding no ports is an answer, not a failure, so the status is 0; only a failed lookup gives 1.
TEST_F(Backend, ListsNoPorts) {
    int status = -1;
    EXPECT_EQ(listed(status), "no parallel ports found\n");
    EXPECT_EQ(status, 0);
}

TEST_F(Backend, ListingFails) {
    bus().find_result = E1284_NOMEM;
    int status = 0;
    // The error goes to stderr and leaves the listing empty. Here list_ports prints the line
    // itself, prefix included, whereas make_hw_port hands its text to the caller.
    testing::internal::CaptureStderr();
    EXPECT_EQ(listed(status), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "velkor: cannot look for parallel ports (libieee1284 error -6)\n");
    EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace velkor::test

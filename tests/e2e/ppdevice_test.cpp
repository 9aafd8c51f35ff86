// The ppdev device itself, asked as libieee1284 asks /dev/parport0: each
// case a run of ioctls on one or two open files, with what the kernel's ppdev
// answers. The FUSE file is opened directly; no namespace is needed.
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "e2e/ppdevice.h"
#include "port/lpt.h"
#include "port/sim/simunit.h"

namespace velkor::test {
namespace {

// The defaults keep the tables short: {0, PPCLAIM} is a claim on the first file with argument 0,
// expected to succeed, its result not looked at.
struct Step {
    int file;              // 0 or 1
    unsigned long request;
    int64_t in = 0;        // the argument: a byte, an int, sec * 1e6 + usec, or mask << 8 | val
    int error = 0;         // the errno expected, 0 for success
    std::optional<int64_t> out = std::nullopt;  // what comes back, where it matters
};

// One ioctl with its argument laid out as the command's size says.
int call(int fd, unsigned long request, int64_t in, int64_t& out) {
    // The request number carries its argument's size, and that picks the layout: a byte for
    // registers, an int for modes and directions, two 64-bit numbers for a time, two bytes for a
    // frob. A request of size 0, such as PPCLAIM, takes none. In the last two branches out keeps
    // the caller's value.
    const size_t size = _IOC_SIZE(request);
    int r;
    if (size == 1) {
        unsigned char b = uint8_t(in);
        r = ioctl(fd, request, &b);
        out = b;
    } else if (size == sizeof(int)) {
        int v = int(in);
        r = ioctl(fd, request, &v);
        out = v;
    } else if (size == 2 * sizeof(int64_t)) {
        // 1'500'000 goes in as 1 s and 500'000 us, and is put together again the same way.
        int64_t t[2] = {in / 1'000'000, in % 1'000'000};
        r = ioctl(fd, request, t);
        out = t[0] * 1'000'000 + t[1];
    } else if (size == sizeof(ppdev_frob_struct)) {
        // The mask is the high byte: 0x0100 gives mask 0x01 and value 0x00.
        ppdev_frob_struct f{uint8_t(in >> 8), uint8_t(in)};
        r = ioctl(fd, request, &f);
    } else {
        r = ioctl(fd, request);
    }
    return r == 0 ? 0 : errno;
}

// The label ends up in the test's name, so it must be unique and hold just letters, digits and
// underscores.
struct Case {
    const char* label;
    std::vector<Step> steps;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class Semantics : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // Static, since the probe starts processes and mounts filesystems: it runs once and the
        // later tests reuse its answer. A skip in SetUp() keeps the test's body from running.
        static const std::string why = why_no_fake_port();
        if (!why.empty()) GTEST_SKIP() << why;
    }
};

TEST_P(Semantics, AnswersAsPpdev) {
    // A new device for each case, so no claim, mode or register value is carried over from the one
    // before.
    PpDevice dev("");
    ASSERT_TRUE(dev.ok()) << dev.error();
    // Claims, modes and registrations belong to the open file, not to the process, so opening the
    // path twice makes two users of the port.
    int fd[2] = {::open(dev.path().c_str(), O_RDWR), ::open(dev.path().c_str(), O_RDWR)};
    ASSERT_GE(fd[0], 0);
    ASSERT_GE(fd[1], 0);
    int n = 0;
    for (const Step& s : GetParam().steps) {
        int64_t out = 0;
        int e = call(fd[s.file], s.request, s.in, out);
        // Not an ASSERT: the remaining steps still run, and the step number with the device's log
        // tells where the answers first went wrong.
        EXPECT_EQ(e, s.error) << "step " << n << ": " << std::strerror(e) << "\n" << dev.log();
        if (s.out) {
            EXPECT_EQ(out, *s.out) << "step " << n << "\n" << dev.log();
        }
        ++n;
    }
    ::close(fd[0]);
    ::close(fd[1]);
}

// In microseconds, the unit in which call() takes and returns a time.
constexpr int64_t seconds = 1'000'000;
// Arguments of PPDATADIR; any value but 0 makes the data lines inputs.
constexpr int reverse = 1, forward = 0;

// Each step reads file, request, argument, errno, result. A file counts as a user from its first
// claim and stays one after PPRELEASE, which is why an exclusive user that has released still gets
// the other file ENXIO. In control_lines, 0x2f reads back as 0x0f because bit 5 is not shown; the
// frob then clears bit 0 and leaves 0x0e. When the port changes hands the data latch stays, so
// file 1 reads 0x33, but the direction returns with file 0's next claim, so that one reads 0xff.
INSTANTIATE_TEST_SUITE_P(
    Ppdev, Semantics,
    testing::Values(
        Case{"registers_need_a_claim",
             {{0, PPRSTATUS, 0, EINVAL}, {0, PPWDATA, 0x55, EINVAL}, {0, PPRELEASE, 0, EINVAL}}},
        Case{"a_second_claim_is_refused", {{0, PPCLAIM}, {0, PPCLAIM, 0, EINVAL}}},
        Case{"excl_too_late_once_registered_shared", {{0, PPCLAIM}, {0, PPRELEASE}, {0, PPEXCL, 0, EINVAL}}},
        Case{"excl_again_once_registered_exclusively", {{0, PPEXCL}, {0, PPCLAIM}, {0, PPEXCL}}},
        Case{"an_exclusive_user_keeps_others_out",
             {{0, PPEXCL}, {0, PPCLAIM}, {1, PPCLAIM, 0, ENXIO}, {0, PPRELEASE}, {1, PPCLAIM, 0, ENXIO}}},
        Case{"no_exclusive_user_beside_others",
             {{1, PPCLAIM}, {1, PPRELEASE}, {0, PPEXCL}, {0, PPCLAIM, 0, ENXIO}}},
        Case{"unknown_requests", {{0, _IO(PP_IOCTL, 0x7f), 0, EINVAL}, {0, PPCLAIM}, {0, _IO(PP_IOCTL, 0x7f), 0, EINVAL}}},
        Case{"modes_without_a_claim",
             {{0, PPGETMODES, 0, 0, PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_SAFEININT}}},
        Case{"the_port_takes_the_files_mode_at_claim",
             {{0, PPSETMODE, IEEE1284_MODE_NIBBLE},
              {0, PPGETPHASE, 0, 0, 5},  // reverse idle
              {0, PPCLAIM},
              {0, PPGETMODE, 0, 0, IEEE1284_MODE_NIBBLE},
              {0, PPRELEASE},
              {1, PPCLAIM},
              {1, PPGETMODE, 0, 0, IEEE1284_MODE_COMPAT}}},
        Case{"negotiation_fails_on_a_unit_that_speaks_no_ieee1284",
             {{0, PPCLAIM}, {0, PPNEGOT, IEEE1284_MODE_NIBBLE, EIO}, {0, PPNEGOT, IEEE1284_MODE_COMPAT}}},
        Case{"timeout",
             {{0, PPCLAIM},
              {0, PPGETTIME, 0, 0, 5 * seconds},
              {0, PPSETTIME, 0, EINVAL},
              {0, PPSETTIME, seconds + 500'000},
              {0, PPGETTIME, 0, 0, seconds + 500'000}}},
        Case{"data_lines_turned_round_float_high",
             {{0, PPCLAIM},
              {0, PPWDATA, 0x5a},
              {0, PPRDATA, 0, 0, 0x5a},
              {0, PPDATADIR, reverse},
              {0, PPRDATA, 0, 0, 0xff},
              {0, PPDATADIR, forward},
              {0, PPRDATA, 0, 0, 0x5a}}},
        Case{"control_lines",
             {{0, PPCLAIM},
              {0, PPRCONTROL, 0, 0, 0x0c},
              {0, PPWCONTROL, 0x2f},  // bit 5 turns the data lines round
              {0, PPRCONTROL, 0, 0, 0x0f},
              {0, PPRDATA, 0, 0, 0xff},
              {0, PPFCONTROL, 0x0100},  // mask STROBE, value 0
              {0, PPRCONTROL, 0, 0, 0x0e}}},
        Case{"each_user_gets_its_control_register_back",
             {{0, PPCLAIM},
              {0, PPWDATA, 0x33},
              {0, PPDATADIR, reverse},
              {0, PPRELEASE},
              {1, PPCLAIM},
              {1, PPRDATA, 0, 0, 0x33},
              {1, PPRELEASE},
              {0, PPCLAIM},
              {0, PPRDATA, 0, 0, 0xff}}},
        Case{"interrupts_none_counted", {{0, PPCLAIM}, {0, PPCLRIRQ, 0, 0, 0}}}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.label); });

// The TEST_F cases take just the skip from the fixture; they have no parameter, and GetParam()
// would fail in them.
TEST_F(Semantics, StatusIsTheUnitsPinsAsThePortShowsThem) {
    PpDevice dev("");
    ASSERT_TRUE(dev.ok()) << dev.error();
    int fd = ::open(dev.path().c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    int64_t status = -1;
    ASSERT_EQ(call(fd, PPCLAIM, 0, status), 0);
    ASSERT_EQ(call(fd, PPRSTATUS, 0, status), 0);
    plat::SimUnit idle;
    // The expected value is worked out from a unit with default settings, so no register value is
    // spelled out here.
    EXPECT_EQ(status, plat::Lpt::status_register(idle.status_pins(0x378, 0)));
    ::close(fd);
}

// Two users that share the port: a claim waits while the other holds it, and
// goes through when it lets go.
TEST_F(Semantics, ASharedClaimWaitsForTheRelease) {
    PpDevice dev("");
    ASSERT_TRUE(dev.ok()) << dev.error();
    int a = ::open(dev.path().c_str(), O_RDWR), b = ::open(dev.path().c_str(), O_RDWR);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    int64_t out;
    ASSERT_EQ(call(a, PPCLAIM, 0, out), 0);
    // The claim blocks, so it needs a thread of its own; without launch::async it could be
    // deferred until get() and wait_for() would not report a timeout. PPCLAIM has no argument, so
    // call() does not write to out from that thread.
    auto second = std::async(std::launch::async, [&] { return call(b, PPCLAIM, 0, out); });
    // A timeout is the pass here: after 200 ms the claim is still waiting.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // Closing gives the port up as a release does.
    ::close(a);
    // Checked before get(), which has no time limit of its own.
    ASSERT_EQ(second.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(second.get(), 0);
    // The device's log numbers the files; b, opened second, is file2.
    EXPECT_TRUE(dev.wait_log("file2 PPCLAIM")) << dev.log();
    ::close(b);
}

// Closing without a release lets the port go, and the file's registration
// with it: an exclusive user may come next.
TEST_F(Semantics, CloseReleasesAndUnregisters) {
    PpDevice dev("");
    ASSERT_TRUE(dev.ok()) << dev.error();
    int a = ::open(dev.path().c_str(), O_RDWR);
    int64_t out;
    ASSERT_EQ(call(a, PPCLAIM, 0, out), 0);
    ::close(a);
    // close() may return before the FUSE server has handled the release. Without this wait, b's
    // claim could arrive while a is still registered.
    ASSERT_TRUE(dev.wait_log("file1 close")) << dev.log();
    int b = ::open(dev.path().c_str(), O_RDWR);
    EXPECT_EQ(call(b, PPEXCL, 0, out), 0);
    // The claim is the real check: PPEXCL succeeds even beside another user, and the claim after
    // it would give ENXIO were a still registered.
    EXPECT_EQ(call(b, PPCLAIM, 0, out), 0) << dev.log();
    ::close(b);
}

}  // namespace
}  // namespace velkor::test

/*
 * Serves one stateless wall clock in nanoseconds; readings and deadlines share its scale, so a
 * deadline is a reading plus the wait.
 */
#include "clock/wallclock.h"

#include <ctime>

namespace velkor::plat {
namespace {

class HostWall final : public WallClock {
public:
    uint64_t now_ns() const override {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
    }
    void sleep_until_ns(uint64_t deadline_ns) const override {
        timespec ts{time_t(deadline_ns / 1000000000u), long(deadline_ns % 1000000000u)};
        // With TIMER_ABSTIME a deadline already past returns at once.
        clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &ts, nullptr);
    }
};

}  // namespace

const WallClock& host_wall() {
    static const HostWall wall;
    return wall;
}

}  // namespace velkor::plat

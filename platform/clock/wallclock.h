// The host's monotonic clock and a way to wait on it, behind an interface so
// that a test can drive the paced clock on a wall clock of its own.
#pragma once

#include <cstdint>

namespace velkor::plat {

class WallClock {
public:
    virtual uint64_t now_ns() const = 0;
    // Returns at the deadline, or earlier when a signal arrives.
    virtual void sleep_until_ns(uint64_t deadline_ns) const = 0;

protected:
    ~WallClock() = default;
};

// CLOCK_BOOTTIME (monotonic, and counting a suspend, so that the paced clock
// sees one as the stall it is) and clock_nanosleep on it.
const WallClock& host_wall();

}  // namespace velkor::plat

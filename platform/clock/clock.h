// One microsecond clock for the whole PC. Virtual under test: port accesses
// and delays advance it, so every run is deterministic and instant. Paced,
// with the simulated unit in an interactive run: advanced the same way, but
// never more than a few milliseconds ahead of the wall clock; when it gets
// further ahead the process sleeps until the wall clock catches up, so the
// unit keeps its real timing and the host stays idle. Real, with the real
// unit: the monotonic clock.
#pragma once

#include <cstdint>

#include "clock/wallclock.h"

namespace velkor::plat {

class Clock {
public:
    enum class Mode { Virtual, Paced, Real };

    // How far a paced clock may run ahead of the wall clock before it sleeps.
    static constexpr uint64_t slack_us = 2000;
    // A paced clock that falls this much further behind the wall clock from
    // one look at it to the next has stalled (the process stopped, the
    // machine suspended): it rejoins the wall clock, as after a key wait,
    // instead of making the time up at full speed.
    static constexpr uint64_t stall_us = 1'000'000;

    explicit Clock(Mode mode = Mode::Virtual, const WallClock& wall = host_wall());

    Mode mode() const { return mode_; }
    uint64_t now() const { return mode_ == Mode::Real ? wall_us() : now_; }
    // Time that an operation takes on the real machine (a port access).
    void charge(uint64_t us) {
        if (mode_ == Mode::Real) return;
        now_ += us;
        if (mode_ == Mode::Paced && now_ > next_check_) pace(slack_us);
    }
    // Moves virtual time forward to t (a scripted key arriving); no-op when real.
    void advance_to(uint64_t t);
    void delay_ms(uint16_t ms);
    // The PC sat waiting for the outside world (a key): that time passed for
    // it too, so a paced clock catches up with the wall clock.
    void waited();
    // The PC sits idle until t (a key script's pause): virtual time jumps
    // there, paced and real time sleep until the wall clock reaches it.
    void idle_until(uint64_t t);

private:
    // Paced: reads the wall clock, and sleeps until it reaches the platform
    // clock if that is more than tolerance ahead of it.
    void pace(uint64_t tolerance_us);
    uint64_t wall_us() const;

    Mode mode_;
    const WallClock* wall_;
    uint64_t origin_ns_ = 0;
    uint64_t now_ = 0;
    // Paced: until now_ passes this, it cannot be more than the slack ahead
    // (the wall clock only moves on), so the wall clock need not be read.
    uint64_t next_check_ = 0;
    // Paced: how far behind the wall clock it was at the last look.
    uint64_t behind_ = 0;
};

}  // namespace velkor::plat

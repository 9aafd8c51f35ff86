#include "clock/clock.h"

#include <algorithm>

namespace velkor::plat {

Clock::Clock(Mode mode, const WallClock& wall) : mode_(mode), wall_(&wall), origin_ns_(wall.now_ns()) {
    next_check_ = slack_us;
}

uint64_t Clock::wall_us() const { return (wall_->now_ns() - origin_ns_) / 1000; }

void Clock::pace(uint64_t tolerance_us) {
    uint64_t wall = wall_us();
    if (wall > now_ + behind_ + stall_us) now_ = wall;  // a stall: that time passed for the PC too
    behind_ = wall > now_ ? wall - now_ : 0;
    if (now_ > wall + tolerance_us) {
        wall_->sleep_until_ns(origin_ns_ + now_ * 1000);
        // Read again next time: a signal may have cut the sleep short.
        next_check_ = now_;
    } else {
        next_check_ = wall + slack_us;
    }
}

void Clock::advance_to(uint64_t t) {
    if (mode_ != Mode::Real && t > now_) now_ = t;
}

void Clock::delay_ms(uint16_t ms) {
    uint64_t us = uint64_t(ms) * 1000;
    if (mode_ == Mode::Virtual) {
        now_ += us;
        return;
    }
    if (mode_ == Mode::Paced) {
        // In steps of the slack, each waited for: through a long delay the
        // platform clock stays within the slack of the wall clock, neither
        // 100 ms ahead nor behind.
        while (us > 0) {
            uint64_t step = std::min(us, slack_us);
            now_ += step;
            us -= step;
            pace(0);
        }
        return;
    }
    // Sleep most of the way, then spin: with the real unit delay(1) must
    // last about 1 ms, not a scheduler tick more.
    uint64_t deadline = wall_->now_ns() + us * 1000;
    for (;;) {
        uint64_t now = wall_->now_ns();
        if (now >= deadline) return;
        if (deadline - now > 200000) wall_->sleep_until_ns(deadline - 100000);
    }
}

void Clock::idle_until(uint64_t t) {
    if (mode_ == Mode::Real) {
        uint64_t now = wall_us();
        if (t > now) wall_->sleep_until_ns(origin_ns_ + t * 1000);
        return;
    }
    if (t <= now_) return;
    now_ = t;
    if (mode_ == Mode::Paced) pace(0);
}

void Clock::waited() {
    if (mode_ != Mode::Paced) return;
    uint64_t wall = wall_us();
    if (wall > now_) now_ = wall;
    behind_ = 0;
    next_check_ = now_ + slack_us;
}

}  // namespace velkor::plat

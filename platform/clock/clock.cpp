#include "clock/clock.h"

#include <ctime>

namespace velkor::plat {
namespace {

uint64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

void sleep_until_ns(uint64_t deadline) {
    // Sleep most of the way, then spin: delay(1) must last about 1 ms, not a
    // scheduler tick more.
    for (;;) {
        uint64_t now = monotonic_ns();
        if (now >= deadline) return;
        uint64_t left = deadline - now;
        if (left > 200000) {
            timespec ts{time_t((left - 100000) / 1000000000u), long((left - 100000) % 1000000000u)};
            nanosleep(&ts, nullptr);
        }
    }
}

}  // namespace

Clock::Clock(Mode mode) : mode_(mode), origin_ns_(monotonic_ns()) {}

uint64_t Clock::now() const {
    if (mode_ == Mode::Real) return (monotonic_ns() - origin_ns_) / 1000;
    return now_;
}

void Clock::advance_to(uint64_t t) {
    if (mode_ != Mode::Real && t > now_) now_ = t;
}

void Clock::delay_ms(uint16_t ms) {
    switch (mode_) {
    case Mode::Virtual:
        now_ += uint64_t(ms) * 1000;
        break;
    case Mode::Paced:
        now_ += uint64_t(ms) * 1000;
        sleep_until_ns(monotonic_ns() + uint64_t(ms) * 1000000);
        break;
    case Mode::Real:
        sleep_until_ns(monotonic_ns() + uint64_t(ms) * 1000000);
        break;
    }
}

}  // namespace velkor::plat

// One microsecond clock for the whole PC. Virtual under test and with the
// simulated unit: port accesses and delays advance it, so every run is
// deterministic. Paced: virtual, but delay also sleeps for real so an
// interactive run keeps the real machine's rhythm. Real: the monotonic clock.
#pragma once

#include <cstdint>

namespace velkor::plat {

class Clock {
public:
    enum class Mode { Virtual, Paced, Real };

    explicit Clock(Mode mode = Mode::Virtual);

    Mode mode() const { return mode_; }
    uint64_t now() const;
    // Time that an operation takes on the real machine (a port access).
    void charge(uint64_t us) {
        if (mode_ != Mode::Real) now_ += us;
    }
    // Moves virtual time forward to t (a scripted key arriving); no-op when real.
    void advance_to(uint64_t t);
    void delay_ms(uint16_t ms);

private:
    Mode mode_;
    uint64_t now_ = 0;
    uint64_t origin_ns_ = 0;
};

}  // namespace velkor::plat

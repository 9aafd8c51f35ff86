/*
 * Turns a time into a place between two samples by integer arithmetic and reads the value there;
 * volts keeps no state, so times may come in any order.
 */
#include "port/sim/recording.h"

#include <utility>

namespace velkor::plat {

SamplePosition position_at(uint64_t t_us, uint64_t n, uint64_t rate_samples, uint64_t rate_per_us, bool loop) {
    // Position in samples, exactly: whole samples and a remainder of per_us.
    unsigned __int128 scaled = (unsigned __int128)t_us * rate_samples;
    SamplePosition p{};
    // At 1 sample per 4 us, t_us 10 gives whole 2 and frac 0.5. With n 3 that lies between samples
    // 2 and 0 in a loop, and is held on sample 2 otherwise.
    p.whole = scaled / rate_per_us;
    p.frac = double(uint64_t(scaled % rate_per_us)) / double(rate_per_us);
    if (loop) {
        p.i = uint64_t(p.whole % n);
        p.j = p.i + 1 == n ? 0 : p.i + 1;
    } else if (p.whole + 1 >= n) {
        p.held = true;
        p.i = p.j = n - 1;
    } else {
        p.i = uint64_t(p.whole);
        p.j = p.i + 1;
    }
    return p;
}

Replay::Replay(Recording rec, bool loop, double amp, double offset)
    : rec_(std::move(rec)), loop_(loop), amp_(amp), offset_(offset) {}

double Replay::volts(uint64_t t_us) const {
    const auto& x = rec_.samples;
    SamplePosition p = position_at(t_us, x.size(), rec_.rate_samples, rec_.rate_per_us, loop_);
    return replayed(p, x[p.i], x[p.j], amp_, offset_);
}

}  // namespace velkor::plat

#include "port/sim/recording.h"

#include <cstddef>
#include <utility>

namespace velkor::plat {

Replay::Replay(Recording rec, bool loop, double amp, double offset)
    : rec_(std::move(rec)), loop_(loop), amp_(amp), offset_(offset) {}

double Replay::volts(uint64_t t_us) const {
    const std::vector<float>& x = rec_.samples;
    const unsigned __int128 n = x.size();
    // Position in samples, exactly: whole samples and a remainder of per_us.
    unsigned __int128 scaled = (unsigned __int128)t_us * rec_.rate_samples;
    unsigned __int128 whole = scaled / rec_.rate_per_us;
    double frac = double(uint64_t(scaled % rec_.rate_per_us)) / double(rec_.rate_per_us);
    std::size_t i, j;
    if (loop_) {
        i = std::size_t(whole % n);
        j = i + 1 == x.size() ? 0 : i + 1;
    } else if (whole + 1 >= n) {
        return amp_ * x.back() + offset_;
    } else {
        i = std::size_t(whole);
        j = i + 1;
    }
    double v = double(x[i]) + frac * (double(x[j]) - double(x[i]));
    return amp_ * v + offset_;
}

}  // namespace velkor::plat

// The simulated unit's input, whatever feeds it: the unit asks for the volts
// at each instant it samples, on the platform clock.
#pragma once

#include <cstdint>

namespace velkor::plat {

class SignalSource {
public:
    virtual ~SignalSource() = default;
    // Volts at a time of the platform clock. A function of the time alone
    // (a recording that can no longer be read holds its last value), so
    // every run is repeatable.
    virtual double volts(uint64_t t_us) const = 0;
};

}  // namespace velkor::plat

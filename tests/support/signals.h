// The simulated unit's inputs the tests give it by name.
#pragma once

#include "port/sim/waveform.h"

namespace velkor::test {

// A steady level of v volts.
inline plat::SignalSpec dc(double v) {
    plat::SignalSpec s;
    s.kind = plat::Wave::Dc;
    s.offset_v = v;
    return s;
}

}  // namespace velkor::test

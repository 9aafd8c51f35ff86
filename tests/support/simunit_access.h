// The simulated unit's test seam: the faults a test switches on, exact codes
// in place of its signal, and its whole inner state. None of it is part of
// the unit a run uses.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "port/sim/simunit.h"

namespace velkor::plat {

class SimUnitTestAccess {
public:
    static SimUnit::Faults& faults(SimUnit& u) { return u.faults_; }
    static void feed(SimUnit& u, std::vector<uint8_t> codes) { u.feed(std::move(codes)); }
    static const SimUnit::Inner& inner(const SimUnit& u) { return u.s_; }
};

}  // namespace velkor::plat

namespace velkor::test {

inline plat::SimUnit::Faults& faults(plat::SimUnit& u) { return plat::SimUnitTestAccess::faults(u); }
// See SimUnit::feed.
inline void feed(plat::SimUnit& u, std::vector<uint8_t> codes) { plat::SimUnitTestAccess::feed(u, std::move(codes)); }
inline const auto& inner(const plat::SimUnit& u) { return plat::SimUnitTestAccess::inner(u); }

}  // namespace velkor::test

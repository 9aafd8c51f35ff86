// Sees every port access at the register, as the program sees it, and every
// breach of the protocol the unit saw (the wire trace).
#pragma once

#include <cstdint>

namespace velkor::plat {

class PortTap {
public:
    virtual ~PortTap() = default;
    virtual void read(uint16_t port, uint8_t value, uint64_t now_us) = 0;
    virtual void write(uint16_t port, uint8_t value, uint64_t now_us) = 0;
    // The simulated unit's referee recorded a breach of the protocol at the
    // access of that time (told before the access itself is seen here).
    virtual void breach(uint64_t now_us) { (void)now_us; }
};

}  // namespace velkor::plat

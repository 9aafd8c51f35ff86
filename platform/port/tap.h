// Sees every port access at the register, as the program sees it (the wire
// trace).
#pragma once

#include <cstdint>

namespace velkor::plat {

class PortTap {
public:
    virtual ~PortTap() = default;
    virtual void read(uint16_t port, uint8_t value, uint64_t now_us) = 0;
    virtual void write(uint16_t port, uint8_t value, uint64_t now_us) = 0;
};

}  // namespace velkor::plat

// What stands behind the PC's port I/O: a simulated unit, no unit, or the real
// parallel port. Each access is given the platform clock's time.
#pragma once

#include <cstdint>

namespace velkor::plat {

class PortBackend {
public:
    virtual ~PortBackend() = default;
    virtual uint8_t read(uint16_t port, uint64_t now_us) = 0;
    virtual void write(uint16_t port, uint8_t value, uint64_t now_us) = 0;
    // A line for the status bar: which unit this is.
    virtual const char* name() const = 0;
};

}  // namespace velkor::plat

// A parallel port with nothing plugged in: the status lines float as an idle
// port reads them and no handshake is ever answered.
#pragma once

#include "port/portbackend.h"

namespace velkor::plat {

class NoUnit : public PortBackend {
public:
    // Open inputs float high: ERROR, SELECT, PAPER END and ACK read 1, BUSY
    // reads 0 through the port's inversion, and bits 0..2 read 1 as many
    // ports deliver them.
    static constexpr uint8_t idle_status = 0x7F;

    uint8_t read(uint16_t, uint64_t) override { return idle_status; }
    void write(uint16_t, uint8_t, uint64_t) override {}
    const char* name() const override { return "no unit"; }
};

}  // namespace velkor::plat

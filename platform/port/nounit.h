// A parallel port with nothing plugged in: every status input floats high,
// so no handshake is ever answered.
#pragma once

#include "port/device.h"

namespace velkor::plat {

class NoUnit : public PortDevice {
public:
    static constexpr uint8_t floating = pin::status;

    void data_pins(uint16_t, uint8_t, uint64_t) override {}
    uint8_t status_pins(uint16_t, uint64_t) override { return floating; }
    const char* name() const override { return "no unit"; }
};

}  // namespace velkor::plat

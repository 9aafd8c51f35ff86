// The PC's parallel ports, as the program's port I/O reaches them: data
// register at the base, status register at base + 1, control at base + 2.
// This is the one place that knows what the port hardware adds between the
// pins and the registers: the data latch, BUSY read inverted, status bits
// 0..2 (no pins) read 1, and an address no port decodes reads as an idle bus.
#pragma once

#include <cstdint>
#include <memory>

#include "port/device.h"

namespace velkor::plat {

class Lpt {
public:
    static constexpr uint8_t idle_bus = 0xFF;
    static constexpr uint8_t power_on_data = 0xFF;  // the data latch before any write
    static constexpr uint8_t no_pins = 0x07;  // status bits 0..2
    // What the status register shows for the status pins' levels.
    static constexpr uint8_t status_register(uint8_t pins) {
        return uint8_t(((pins & pin::status) ^ pin::busy) | no_pins);
    }
    // The levels the device drives for a status register value.
    static constexpr uint8_t status_pins(uint8_t reg) { return uint8_t((reg ^ pin::busy) & pin::status); }

    explicit Lpt(PortDevice& device) : device_(&device) { reset(); }
    explicit Lpt(std::unique_ptr<PortDevice> device) : owned_(std::move(device)), device_(owned_.get()) { reset(); }

    // Every register as at power-on; the device is not told (it sees pins
    // change only when the PC writes).
    void reset() { latch_ = power_on_data; }

    // Plugs another device into the port (the latches keep their levels).
    void attach(PortDevice& device) { device_ = &device; }
    PortDevice& device() const { return *device_; }

    uint8_t read(uint16_t address, uint64_t now_us);
    void write(uint16_t address, uint8_t value, uint64_t now_us);
    // The program switched to the port at this data register.
    void chosen(uint16_t address, uint64_t now_us) { device_->chosen(address, now_us); }
    const char* name() const { return device_->name(); }

private:
    std::unique_ptr<PortDevice> owned_;
    PortDevice* device_;
    uint8_t latch_;  // set by reset
};

}  // namespace velkor::plat

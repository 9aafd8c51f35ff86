// The acquisition unit at the far end of the device's cable: the project's
// simulated unit, seen only through the pins. The one place that knows how
// the simulated unit is reached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velkor::ppdev {

class Unit {
public:
    // From the simulated unit's --signal and --range texts; nothing, and
    // error set to one line, when either is bad.
    static std::unique_ptr<Unit> make(const std::string& signal, const std::string& range, std::string& error);
    virtual ~Unit() = default;

    // The eight data pins as the port drives them.
    virtual void drive(uint8_t data_pins, uint64_t now_us) = 0;
    // The status register as the PC's port shows the unit's pins: BUSY
    // inverted, bits 0..2 reading 1.
    virtual uint8_t status_register(uint64_t now_us) = 0;
    // Configuration words taken so far, and the last one (-1: none yet).
    virtual uint64_t words() const = 0;
    virtual int last_word() const = 0;
    // Breaches of the protocol the unit's referee saw, and the last one's reason.
    virtual uint64_t breaches() const = 0;
    virtual std::string last_breach() const = 0;
};

}  // namespace velkor::ppdev

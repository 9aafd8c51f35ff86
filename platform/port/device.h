// What hangs on the cable of a parallel port: it sees the levels of the eight
// data pins and drives the five status pins. Register addresses, the latch
// and BUSY's inversion belong to the PC's port (lpt.h), never to a device.
#pragma once

#include <cstdint>
#include <string>

namespace velkor::plat {

// Status pins, by their register bit positions. A set bit is a high pin.
namespace pin {
constexpr uint8_t error = 0x08;     // pin 15
constexpr uint8_t select = 0x10;    // pin 13
constexpr uint8_t paperout = 0x20;  // pin 12
constexpr uint8_t ack = 0x40;       // pin 10
constexpr uint8_t busy = 0x80;      // pin 11, the one the port inverts
constexpr uint8_t status = 0xF8;    // all five
}  // namespace pin

// The usual bases of a PC's parallel ports: LPT1, LPT2, and the one on old
// monochrome cards.
constexpr bool standard_base(uint16_t base) { return base == 0x378 || base == 0x278 || base == 0x3BC; }

class PortDevice {
public:
    virtual ~PortDevice() = default;
    // Whether the PC has a port at this base that reaches the device.
    virtual bool answers_at(uint16_t base) const { return standard_base(base); }
    // The PC latched new levels on the data pins of the port at base.
    virtual void data_pins(uint16_t base, uint8_t levels, uint64_t now_us) = 0;
    // The status pins' levels now (pin:: bits; others ignored).
    virtual uint8_t status_pins(uint16_t base, uint64_t now_us) = 0;
    // The program chose the port at base for its exchanges from now on.
    virtual void chosen(uint16_t /*base*/, uint64_t /*now_us*/) {}
    // What is still wrong with the device as the run ends, for standard
    // error (empty: nothing).
    virtual std::string still_wrong() const { return {}; }
    // A line for the status bar: which unit this is.
    virtual const char* name() const = 0;
};

}  // namespace velkor::plat

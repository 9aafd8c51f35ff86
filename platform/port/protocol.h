// The wire between the PC and the unit, written once: what each data line and
// status pin means and at which level it is active, every pattern the PC
// writes, the handshake's phases, and how an edge of a line is told. The
// simulated unit, its referee and the wire trace take them from here; the
// protocol decoder (decoders/velkor/pd.py) has its own copy, which a test
// holds against this one.
#pragma once

#include <cstdint>

#include "port/device.h"

namespace velkor::plat::wire {

// Data lines, as the unit reads them.
constexpr uint8_t req_n = 0x80;   // D7: request, active low
constexpr uint8_t atn_n = 0x20;   // D5: attention, active low
constexpr uint8_t cfgbit = 0x10;  // D4: the configuration bit, active high
constexpr uint8_t lownib = 0x08;  // D3: in a capture request, 1 asks the low nibble, 0 the high

// Status pins, as the unit drives them (pin levels: the port reads BUSY
// inverted, lpt.h).
constexpr uint8_t hs_n = pin::error;     // handshake: low while the unit answers
constexpr uint8_t nib0 = pin::select;    // nibble bit 0; range code bit 0x10
constexpr uint8_t nib1 = pin::paperout;  // nibble bit 1; range code bit 0x20
constexpr uint8_t nib2 = pin::busy;      // nibble bit 2
constexpr uint8_t nib3 = pin::ack;       // nibble bit 3
constexpr uint8_t ready = nib0;          // after the arm pulse: the unit is sampling

// The status pins that carry the unit's four data bits.
constexpr uint8_t nibble_pins(uint8_t nibble) {
    return uint8_t(((nibble & 1) ? nib0 : 0) | ((nibble & 2) ? nib1 : 0) | ((nibble & 4) ? nib2 : 0) |
                   ((nibble & 8) ? nib3 : 0));
}

// The range switch as the unit shows it after an attention pulse, on nib1
// and nib0: the range code (register bits 5 and 4).
constexpr uint8_t range_mask = 0x30;
constexpr uint8_t range_12v = 0x30;
constexpr uint8_t range_6v = 0x10;
constexpr uint8_t range_2v4 = 0x00;  // and any other code

// Every pattern the PC writes to the data lines.
namespace pattern {
// The opening pulses, D5 low, at least pulse_us each.
constexpr uint8_t attention = 0xD0;   // a configuration transfer or a range query
constexpr uint8_t conversion = 0xC0;  // a single conversion
constexpr uint8_t arm = 0xDF;         // a capture
// A command: the attention pulse's end, a bit 1's set-up and every bit's
// release; a bit 1's request; a bit 0's set-up, and the conversion's pulse
// end and releases; a bit 0's request, and the conversion's requests.
constexpr uint8_t command = 0xF0;
constexpr uint8_t bit1_request = 0x70;
constexpr uint8_t conversion_release = 0xE0;
constexpr uint8_t conversion_request = 0x60;
// A capture: the arm pulse's end and every release; a sample's two requests.
constexpr uint8_t capture_release = 0xFF;
constexpr uint8_t low_request = 0x7F;
constexpr uint8_t high_request = 0x77;
}  // namespace pattern

constexpr uint8_t patterns[] = {
    pattern::attention,          pattern::conversion,      pattern::arm,
    pattern::command,            pattern::bit1_request,    pattern::conversion_release,
    pattern::conversion_request, pattern::capture_release, pattern::low_request,
    pattern::high_request,
};
constexpr bool is_pattern(uint8_t v) {
    for (uint8_t p : patterns)
        if (v == p) return true;
    return false;
}

// Times the exchanges keep.
constexpr uint64_t pulse_us = 100000;  // every opening pulse, at least
constexpr uint64_t settle_us = 1000;   // after the attention pulse, before the range read or the first bit
// The unit's sample period for a configuration word.
constexpr uint32_t period_base_us = 267;
constexpr uint32_t period_us(int word) { return period_base_us - uint32_t(word); }

// One cycle of the four-phase handshake, from the unit's end.
enum class Phase {
    Rest,       // no request: the handshake line high
    Requested,  // D7 fell; the unit answers by pulling the handshake line low
    Released,   // D7 rose; the unit lets the line return high
};

// An edge of one line between two successive levels of the lines.
constexpr bool fell(uint8_t was, uint8_t now, uint8_t line) { return (was & line) && !(now & line); }
constexpr bool rose(uint8_t was, uint8_t now, uint8_t line) { return !(was & line) && (now & line); }

}  // namespace velkor::plat::wire

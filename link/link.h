// The system's side of the wire to the acquisition unit: status translation,
// the unit commands, the arm sequence and the triggered capture.
#pragma once

#include <cstdint>

namespace velkor {

// Status translation: raw status bits (or two high nibbles side by side) to
// the unit's data bits in order, BUSY's inversion removed.
extern uint8_t lookup[256];
void makelookup();

// The single conversion's base pattern, the value it leaves on the lines.
extern int16_t portval;

// Set to 1 by any exchange whose wait for the unit met its bound; the screen
// that started the exchange reports it and clears it.
extern int16_t unitfault;

int16_t configvelkor(int16_t count);  // sends the configuration word (low 8 bits)
int16_t getconfig();                  // range query: translated status, & 0x30 is the range code
int16_t getad0();                     // one A/D sample, 127 = 0 V
float rangevolts(int16_t code);       // full scale of a range code: 12.0, 6.0 or 2.4

// Every wait for the unit but a capture sample's first ends after this much of
// the platform clock; a working unit answers within microseconds.
constexpr uint32_t WAITBOUND_US = 200000;
// Reads the status register until (status & mask) == want and returns that
// read, or -1 once WAITBOUND_US have passed (and sets unitfault).
int16_t waitstatus(uint8_t mask, uint8_t want);

// Sample ring of the capture.
extern uint8_t data[1024];

// Arm sequence, right before each datain. A unit that never shows ready sets
// unitfault, and datain then returns DATAIN_NOUNIT without touching the port.
void armunit();

// datain results besides a ring index 0..1023:
// No answer within a sample's first wait, after the pass took at least one.
constexpr int16_t DATAIN_UNDERRUN = -1;
// A later wait met its bound, or the pass's first sample never answered
// (unitfault is set, the lines are released).
constexpr int16_t DATAIN_NOUNIT = -2;
constexpr int16_t DATAIN_KEY = -3;       // a key ended a trigger search that never fired
// A trigger search looks at the keyboard every DATAIN_KEYEVERY samples, and
// shows "waiting for trigger" once it has run DATAIN_NOTEAFTER samples.
constexpr int16_t DATAIN_KEYEVERY = 64;
constexpr int16_t DATAIN_NOTEAFTER = 1024;
int16_t datain(uint8_t* buf, int16_t pre, int16_t post, int16_t trig, int16_t slope);

}  // namespace velkor

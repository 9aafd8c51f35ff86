// The unit commands: configuration word, range query, single conversion.
// On a wait that meets its bound the exchange ends with its lines released
// and unitfault set; the caller's screen reports it.
#include "link.h"
#include "platform.h"
#include "settings.h"

namespace velkor {

int16_t portval = 0;

namespace {

void put(int16_t v) { outportb(uint16_t(dataport), uint8_t(v)); }

void attention() {
    put(0xD0);
    delay(100);
    put(0xF0);
    delay(1);
}

}  // namespace

int16_t configvelkor(int16_t count) {
    attention();
    for (int16_t mask = 1; mask <= 128; mask <<= 1) {
        if (count & mask) {
            put(0xF0);
            put(0x70);
        } else {
            put(0xE0);
            put(0x60);
        }
        if (waitstatus(0x08, 0x00) < 0) {
            put(0xF0);
            return 0;
        }
        put(0xF0);
        if (waitstatus(0x08, 0x08) < 0) return 0;
    }
    return lookup[inportb(uint16_t(statusport))];
}

int16_t getconfig() {
    attention();
    return lookup[inportb(uint16_t(statusport))];
}

int16_t getad0() {
    int16_t low, high;
    portval = 0xC0;
    put(portval);
    delay(100);
    portval |= 0x20;
    put(portval);
    put(portval & 0x7F);
    // The nibble is taken from the read after the one that saw the answer.
    if (waitstatus(0x08, 0x00) < 0) {
        put(portval);
        return 0;
    }
    low = inportb(uint16_t(statusport)) >> 4;
    put(portval);
    if (waitstatus(0x08, 0x08) < 0) return 0;
    put(portval & 0x7F);
    if (waitstatus(0x08, 0x00) < 0) {
        put(portval);
        return 0;
    }
    high = inportb(uint16_t(statusport)) & 0xF0;
    put(portval);
    return lookup[high | low];
}

float rangevolts(int16_t code) {
    code &= 0x30;
    if (code == 0x30) return 12.0f;
    if (code == 0x10) return 6.0f;
    return 2.4f;
}

}  // namespace velkor

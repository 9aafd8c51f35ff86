// The bound on the link's handshake waits, so that a unit that stops
// answering (or none at all) cannot hold the program for ever.
#include "link.h"
#include "platform.h"
#include "settings.h"

namespace velkor {

int16_t unitfault = 0;

int16_t waitstatus(uint8_t mask, uint8_t want) {
    uint32_t start = clockus();
    for (;;) {
        uint8_t s = inportb(uint16_t(statusport));
        if ((s & mask) == want) return s;
        if (clockus() - start >= WAITBOUND_US) {
            unitfault = 1;
            return -1;
        }
    }
}

}  // namespace velkor

// Status translation: the port delivers the unit's nibble out of order
// (bit 2 on BUSY, bit 3 on ACK) with BUSY inverted.
#include "link.h"

namespace velkor {

uint8_t lookup[256];

void makelookup() {
    for (int16_t i = 0; i < 256; i++) {
        int16_t v = i & 0x33;
        if (i & 0x40) v |= 0x80;
        if (!(i & 0x80)) v |= 0x40;
        if (i & 0x04) v |= 0x08;
        if (!(i & 0x08)) v |= 0x04;
        lookup[i] = uint8_t(v);
    }
}

}  // namespace velkor

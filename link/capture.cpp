// The arm sequence and the triggered block capture.
#include "link.h"
#include "platform.h"
#include "settings.h"

namespace velkor {

uint8_t data[1024];

void armunit() {
    outportb(uint16_t(dataport), 0xDF);
    delay(100);
    outportb(uint16_t(dataport), 0xFF);
    waitstatus(0x10, 0x10);
}

int16_t datain(uint8_t* buf, int16_t pre, int16_t post, int16_t trig, int16_t slope) {
    const uint16_t dp = uint16_t(dataport);
    const uint16_t sp = uint16_t(statusport);
    const int16_t busy = 1024;  // result while the capture runs
    int16_t i = 0, lasttrig = 0, triggered = 0, timeout;
    int16_t s, low, sample;
    int16_t result = busy;
    int16_t keyin = 0;   // search samples since the last look at the keyboard
    int16_t waited = 0;  // search samples, counted up to DATAIN_NOTEAFTER
    int16_t taken = 0;   // a sample of this pass has come

    if (trig == -1) triggered = 1;
    if (post != 0 && unitfault) return DATAIN_NOUNIT;
    while (post != 0 && result == busy) {
        outportb(dp, 0x7F);
        // The one bound kept as a count of reads: a unit too slow for the
        // chosen rate is an underrun, not a missing unit.
        timeout = 0;
        for (;;) {
            s = inportb(sp);
            if (!(s & 0x08)) break;
            if (++timeout >= 32766) break;
        }
        if (s & 0x08) {
            // Not one sample of this pass came: nothing is plugged in to be
            // too slow. A unit that stops after answering is an underrun.
            if (!taken) {
                outportb(dp, 0xFF);
                unitfault = 1;
                result = DATAIN_NOUNIT;
            } else {
                result = DATAIN_UNDERRUN;  // the lines stay at 0x7F
            }
            break;
        }
        low = s >> 4;
        outportb(dp, 0xFF);
        if (waitstatus(0x08, 0x08) < 0) {
            result = DATAIN_NOUNIT;
            break;
        }
        outportb(dp, 0x77);
        s = waitstatus(0x08, 0x00);
        outportb(dp, 0xFF);
        if (s < 0) {
            result = DATAIN_NOUNIT;
            break;
        }
        sample = lookup[(s & 0xF0) | low];
        buf[i] = uint8_t(sample);
        i = (i + 1) & 0x3FF;
        taken = 1;
        if (pre != 0) {
            pre--;
        } else if (triggered) {
            post--;
        } else {
            if (slope) {
                if (sample <= trig) lasttrig = 1;
                else if (lasttrig) triggered = 1;
            } else {
                if (sample >= trig) lasttrig = 1;
                else if (lasttrig) triggered = 1;
            }
            if (!triggered) keyin++;
        }
        if (waitstatus(0x08, 0x08) < 0) {
            result = DATAIN_NOUNIT;
            break;
        }
        // A search that never fires would hold the screen for ever.
        if (keyin == DATAIN_KEYEVERY) {
            keyin = 0;
            if (waited < DATAIN_NOTEAFTER) {
                waited += DATAIN_KEYEVERY;
                if (waited == DATAIN_NOTEAFTER) statusnote("waiting for trigger - press any key");
            }
            if (kbhit()) result = DATAIN_KEY;
        }
    }
    if (waited == DATAIN_NOTEAFTER) statusnote(nullptr);
    if (result == busy) result = i;
    return result;
}

}  // namespace velkor

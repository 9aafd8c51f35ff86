// The voltmeter screen: one line, rewritten in place, until ESC.
#include "link.h"
#include "platform.h"
#include "screens.h"

namespace velkor {
namespace {

// Volts per count: the range's full scale over 128.
double factor(int16_t code) {
    if (code == 0x30) return 0.09375;
    if (code == 0x10) return 0.046875;
    return 0.01875;
}

}  // namespace

void dvm() {
    int16_t con, ad;
    float val;

    clrscr();
    screenshown(SCREEN_DVM);
    printf("MORLESK VELKOR\n");
    printf("Digital Voltmeter Mode\n\n");
    for (;;) {
        con = getconfig();
        if (unitfault) break;
        ad = getad0();
        if (unitfault) break;
        con = con & 0x30;
        val = float((ad - 127) * factor(con));
        printf("Range %5.2f  A/D reading %02x  Voltage %6.2f\r", double(rangevolts(con)), ad,
               double(val));
        dvmreading(rangevolts(con), ad, val);
        if (kbhit()) {
            if (getch() == 27) return;
        }
    }
    unitmissing();
}

}  // namespace velkor

// Start-up and the main menu.
#include "link.h"
#include "platform.h"
#include "screens.h"
#include "settings.h"

namespace velkor {
namespace {

const char* modeword() {
    if (smode == 0) return "CONTINOUS";
    if (smode == 1) return "SINGLE";
    return "NORM";
}

void drawmenu() {
    clrscr();
    screenshown(SCREEN_MENU);
    printf("\n\t\t\tMORLESK VELKOR Rev 1.0\n\n");
    printf("\t\t\tDigital storage scope and voltmeter\n");
    printf("\t\t\t(C) MORLESK Instruments\n\n");
    printf("\t\t\tF1  - DVM mode\n");
    printf("\t\t\tF2  - SCOPE mode : %s\n", modeword());
    printf("\t\t\tF3  - TRIGGER level : %5.2f\n", double(triglevel));
    printf("\t\t\tF4  - TRIGGER slope : %s\n", trigslope != 0 ? "+" : "-");
    printf("\t\t\tF5  - TRIGGER position : %d/8\n", trigpos);
    printf("\t\t\tF6  - ACQUISITION period : %3d uS  Frequency %5.2f KHz\n", period,
           double(acqrate) * 0.001);
    printf("\t\t\tF7  - ACQUIRE\n");
    printf("\t\t\tF8  - CONFIGURE\n");
    printf("\t\t\tF9  - INFO\n");
    printf("\t\t\tF10 - exit\n");
}

// The level is not range-checked here: threshold() in the scope screen turns one outside its codes
// into no trigger.
void enterlevel() {
    printf("Enter trigger level in volts :");
    scanf("%f", &triglevel);
}

void enterperiod() {
    printf("enter acqusition period in uS (60 - 267) :");
    scanf("%d", &period);
    // The fallback comes before the division, so the divisor is never zero.
    if (period < 60 || period > 267) period = 100;
    acqrate = float(1000000.0 / period);
    // Cleared so that the test below sees a fault from this call only.
    unitfault = 0;
    // The argument falls as the period grows: 60 gives 207, 100 gives 167, 267 gives 0.
    configvelkor(int16_t(267 - period));
    if (unitfault) unitmissing();
}

}  // namespace

// Clears the fault as it reports it, because dvm() and scope() test unitfault without resetting it
// themselves. The key wait keeps the message up, since main() clears the screen for the menu next.
void unitmissing() {
    unitfault = 0;
    clrscr();
    printf("Unit not responding - check cable and port - press any key\n");
    getch();
}

void info() {
    clrscr();
    screenshown(SCREEN_INFO);
    printf("\n\n\n\t\t\tVELKOR\n");
    printf("\n\t\t\tMORLESK\n");
    printf("\t\t\t1420 Harbour Road\n");
    printf("\t\t\tPortwell, OR 97999\n");
    printf("\t\t\tTel (503) 555-0147\n");
    getch();
}

void main() {
    makelookup();
    rdconfig();
    for (;;) {
        drawmenu();
        // A function key arrives with its scan code in the high byte and zero in the low: F1 is
        // 0x3B00.
        switch (uint16_t(bioskey(0))) {
        case 0x3B00: dvm(); break;
        case 0x3C00:
            if (++smode > 2) smode = 0;
            break;
        case 0x3D00: enterlevel(); break;
        case 0x3E00: trigslope = (trigslope + 1) & 1; break;
        // Wraps 7 to 0: at 7 scope() works out pre as 561 and post as 80, while 8 would leave post
        // at 0.
        case 0x3F00: trigpos = (trigpos + 1) & 7; break;
        case 0x4000: enterperiod(); break;
        case 0x4100: scope(); break;
        case 0x4200: configure(); break;
        case 0x4300: info(); break;
        case 0x4400: exit(0);
        default: break;
        }
    }
}

}  // namespace velkor

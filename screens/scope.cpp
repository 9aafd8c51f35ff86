// The oscilloscope screen: header, graticule, then one trace a pass until a
// key is pressed (or once, in SINGLE mode).
#include <cstdio>

#include "graphics.h"
#include "link.h"
#include "platform.h"
#include "screens.h"
#include "settings.h"

namespace velkor {

uint8_t buf[1024];

namespace {

char linebuf[130];
// The codes of the trace on screen, by column, for saving it at the close.
uint8_t shown[640];

const char* modeword(bool upper) {
    if (smode == 0) return upper ? "CONT" : "cont";
    if (smode == 1) return upper ? "SING" : "sing";
    return upper ? "NORM" : "norm";
}

// Threshold in sample codes, or -1: no trigger. Tested as a real number, so
// that a level too large for an int (or not a number) gives -1 without ever
// being converted.
int16_t threshold() {
    if (smode == 0) return -1;
    double t = double(triglevel) / double(voltrange) * 127 + 127;
    if (!(t >= 2 && t < 254)) return -1;
    return int16_t(t);
}

void header1() {
    int16_t w;
    std::snprintf(linebuf, sizeof linebuf, "MORLESK VELKOR");
    w = textwidth(linebuf);
    bar(int16_t(319 - w / 2), 5, int16_t(319 + w / 2), int16_t(textheight(linebuf) + 5));
    outtextxy(int16_t(319 - w / 2), 5, linebuf);
}

void header2(bool redraw) {
    int16_t w;
    std::snprintf(linebuf, sizeof linebuf, "MODE %s  X: %6.3f ms/div  Y: %5.2f V/div", modeword(redraw),
                  double(period) * 40 / 1000, double(voltrange) / 4);
    w = textwidth(linebuf);
    if (redraw) bar(int16_t(319 - w / 2), 18, int16_t(319 + w / 2), int16_t(textheight(linebuf) + 18));
    outtextxy(int16_t(319 - w / 2), 18, linebuf);
}

void graticule() {
    int16_t position, i;
    for (position = 0; position < 640; position += 40)
        for (i = 195; i > 66; i -= 16) putpixel(position, i, 1);
}

// The column of time 0: the trigger point, or column 0 when free-running.
int16_t zerocol(int16_t trigad, int16_t post) { return int16_t(trigad == -1 ? 0 : 639 - post); }

// Leaves graphics, saving the last trace first when one was drawn.
void leave(int16_t pass, int16_t trigad, int16_t post) {
    if (pass != 0) saveframe(shown, zerocol(trigad, post), period, voltrange);
    closegraph();
}

int16_t graphicsfailed(int16_t errorcode) {
    printf("graphics error: %s\n", grapherrormsg(errorcode));
    printf("press any key\n");
    getch();
    return 0;
}

}  // namespace

int16_t scope() {
    int16_t gdriver = 1, gmode = 4, errorcode, cold, c, trigad, pre, post, pass = 0, i, j, end;

    cold = int16_t(getconfig() & 0x30);
    if (unitfault) {
        unitmissing();
        return 0;
    }
    voltrange = rangevolts(cold);
    trigad = threshold();
    pre = int16_t(trigpos * 640 / 8 + 1);
    post = int16_t(641 - pre);

    errorcode = registerbgidriver(CGA_driver);
    if (errorcode < 0) return graphicsfailed(errorcode);
    initgraph(&gdriver, &gmode, "");
    errorcode = graphresult();
    if (errorcode != 0) return graphicsfailed(errorcode);
    setwritemode(0);
    cleardevice();
    setfillstyle(0, 0);
    header1();
    header2(false);
    graticule();
    screenshown(SCREEN_SCOPE);
    tracesettings(smode, triglevel, trigslope, trigpos, voltrange, trigad);

    for (;;) {
        armunit();
        j = datain(data, pre, post, trigad, trigslope);
        if (j == DATAIN_UNDERRUN) {
            leave(pass, trigad, post);
            printf("Data Underrun Error reduce acquistion rate - press any key\n");
            getch();
            return -1;
        }
        if (j == DATAIN_NOUNIT || unitfault) {
            leave(pass, trigad, post);
            unitmissing();
            return 0;
        }
        // A trigger search ended by a key: close as that key would have.
        if (j == DATAIN_KEY) break;

        end = j;
        j = int16_t((j - 1) & 0x3FF);
        for (i = 639; i >= 0; i--) {
            buf[i] = uint8_t(data[j] >> 1);
            j = int16_t((j - 1) & 0x3FF);
        }

        if (pass != 0) {
            c = int16_t(getconfig() & 0x30);
            if (unitfault) {
                leave(pass, trigad, post);
                unitmissing();
                return 0;
            }
            if (c != cold) {
                cold = c;
                voltrange = rangevolts(c);
                header2(true);
                tracesettings(smode, triglevel, trigslope, trigpos, voltrange, trigad);
            }
            bar(0, 66, 639, 196);
            graticule();
        }

        for (i = 0; i < 640; i++) putpixel(i, int16_t(194 - buf[i]), 1);
        for (i = 0; i < 640; i++) shown[i] = data[(end - 640 + i) & 0x3FF];
        tracedrawn(shown, zerocol(trigad, post), period, voltrange);
        pass = 1;

        if (kbhit()) break;
        if (smode == 1) break;
    }
    getch();
    leave(pass, trigad, post);
    return 0;
}

}  // namespace velkor

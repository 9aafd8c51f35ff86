// The graphics operations the oscilloscope screen draws with, by the names it
// calls them: a 640 x 200 two-colour screen, an 8 x 8 font, and the saving of
// what it showed. Inside namespace velkor these are the platform's own.
#pragma once

#include <cstdint>

namespace velkor {

// The driver built into the program; registering it means initgraph needs no
// driver file. It has one driver number (1) and one mode (4: 640 x 200 pixels,
// two colours).
void CGA_driver();

// Results of registerbgidriver and graphresult besides 0 (our own codes).
constexpr int16_t GRAPH_NOTOPEN = -1;     // drawing outside graphics mode
constexpr int16_t GRAPH_NODISPLAY = -2;   // this display cannot show graphics
constexpr int16_t GRAPH_NODRIVER = -3;    // the driver was never registered
constexpr int16_t GRAPH_BADDRIVER = -4;   // not a driver this library has
constexpr int16_t GRAPH_BADMODE = -5;     // a mode the driver does not have
constexpr int16_t GRAPH_BADPATTERN = -6;  // a fill pattern other than 0 (empty) or 1 (solid)

// Returns the driver number, or a negative code.
int16_t registerbgidriver(void (*driver)());
// Switches to graphics; the outcome is read with graphresult. path names a
// directory of driver files (there are none: only registered drivers load).
void initgraph(int16_t* driver, int16_t* mode, const char* path);
// The code of the last operation that failed since the previous call, else 0.
int16_t graphresult();
// One line for a code, without a new line.
const char* grapherrormsg(int16_t code);
void setwritemode(int16_t mode);
void cleardevice();
void setfillstyle(int16_t pattern, int16_t color);
int16_t textwidth(const char* text);
int16_t textheight(const char* text);
// The box with both corners, in the fill style; no outline.
void bar(int16_t left, int16_t top, int16_t right, int16_t bottom);
void outtextxy(int16_t x, int16_t y, const char* text);
void putpixel(int16_t x, int16_t y, int16_t color);
// Back to the text screen, cleared, as a mode switch leaves it.
void closegraph();

// Keeps the frame on the graphics screen and the 640 codes drawn in its
// columns as the next DIR/scope-NNNN.png, .csv and .sr, with a row of its
// measurements in DIR/measurements.csv, when the run was given a
// save directory; time counts from column trigcol (the trigger point) in steps
// of period_us, volts from fullscale. 0 when saved or nothing to do, -1 when
// a file could not be written: none of the frame's files is left, the reason
// goes on the status line (or, on a terminal without one, on the text screen
// as closegraph leaves graphics) and on standard error at the end, and the run
// ends with status 1.
int16_t saveframe(const uint8_t* codes, int16_t trigcol, int16_t period_us, float fullscale);

// The settings the screen's traces are taken with, for the status line: the
// mode (0 CONTINOUS, 1 SINGLE, 2 NORM), the trigger level in volts, the slope
// (non-zero: rising), the position in eighths, the range's full scale in
// volts, and the threshold in codes the level gave (-1: none, so in SINGLE or
// NORM the capture runs free). Said again when the range changes.
void tracesettings(int16_t mode, float level, int16_t slope, int16_t position, float fullscale, int16_t trigad);

// The trace a pass has just drawn, as saveframe takes it: the platform
// measures it for the status line (frequency, levels) and, when the run
// records, keeps it as saveframe would.
void tracedrawn(const uint8_t* codes, int16_t trigcol, int16_t period_us, float fullscale);

}  // namespace velkor

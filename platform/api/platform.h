// The PC as the program sees it: console, keyboard, delay, exit and port I/O,
// by the names the program calls them. Inside namespace velkor these are the
// platform's operations, not the C library's.
#pragma once

#include <cstdint>
#include <cstdio>

namespace velkor {

void clrscr();
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line from the keyboard, echoed; "%f" converts into a float, "%d" into a
// 16-bit int. The variable is written only when a number was converted.
int scanf(const char* format, float* value);
int scanf(const char* format, int16_t* value);
int16_t getch();
int16_t kbhit();
int16_t bioskey(int16_t cmd);
void delay(uint16_t ms);
[[noreturn]] void exit(int16_t status);

uint8_t inportb(uint16_t port);
void outportb(uint16_t port, uint8_t value);

// fopen for reading ("r" or "rt"), but only a regular file or a link to one,
// and never blocking: anything else there (a FIFO, a device, a directory)
// gives nullptr, as a file that cannot be opened. Other modes: nullptr.
std::FILE* fopen(const char* name, const char* mode);

// Writes text as the whole content of the file name, whole or not at all: a
// failure or a crash never leaves it empty or half written. 0 when written,
// REPLACE_NOOPEN when the file cannot be opened for writing (the old one, if
// any, stays), REPLACE_NOWRITE when writing it failed (likewise).
constexpr int16_t REPLACE_NOOPEN = -1;
constexpr int16_t REPLACE_NOWRITE = -2;
int16_t replacefile(const char* name, const char* text);

// The reading the voltmeter has just shown (full scale, A/D code, volts):
// the platform keeps its statistics for the status line and, when the run
// logs, writes it to the log. Shows nothing on the PC's screen.
void dvmreading(float fullscale, int16_t code, float volts);

// The platform clock in microseconds (wraps); lets the link bound its waits in
// time rather than in reads.
uint32_t clockus();

// A note for the status line that a presenter may show outside the PC's
// screen ("waiting for trigger - press any key"); nullptr clears it.
void statusnote(const char* note);

// The screen the program has just put up, for the status line's key hint
// (the one that leaves it); a clrscr or closegraph leaves none named.
constexpr int16_t SCREEN_MENU = 1;
constexpr int16_t SCREEN_DVM = 2;
constexpr int16_t SCREEN_SCOPE = 3;
constexpr int16_t SCREEN_INFO = 4;
void screenshown(int16_t screen);

// The port pair has just changed to the port at this data register (F8): the
// platform names the port in use from now on, before its first exchange.
void portchosen(uint16_t dataport);

// The program's entry, called by the platform once it has wired the PC.
void main();

}  // namespace velkor

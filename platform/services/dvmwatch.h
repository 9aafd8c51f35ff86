// The voltmeter's readings as its screen prints them: the platform's printf
// knows the reading line by its format (the screen's own, fixed text) and
// takes the values it prints, so the screen itself stays as it is. Each
// reading goes into the live statistics of the status line and, with
// --dvm-log, into one line of the log.
#pragma once

#include <cstdarg>
#include <string>

namespace velkor::plat {

struct Pc;

// The voltmeter's reading line, as the screen prints it.
extern const char* const dvm_line_format;
// The log's header.
extern const char* const dvm_log_header;

// From printf, before it prints: a reading when format is the reading line
// (then args hold the full scale, the code and the volts).
void dvm_printed(Pc& pc, const char* format, va_list args);
// From clrscr: the voltmeter, if open, has closed; the log goes to disk.
void dvm_cleared(Pc& pc);
// The log to disk, at the end of the run.
void dvm_sync(Pc& pc);

// "n 97  min -0.994 V  max 0.994 V  mean 0.001 V"
std::string dvm_stats_text(const Pc& pc);

}  // namespace velkor::plat

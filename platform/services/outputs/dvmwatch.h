// The voltmeter's readings as its screen hands them over (dvmreading, after
// it printed one): each goes into the live statistics of the status line
// and, with --dvm-log, into one line of the log.
#pragma once

#include <string>

namespace velkor::plat {

struct Pc;
struct Run;
struct Voltmeter;

// The log's header.
extern const char* const dvm_log_header;

// A reading: the full scale of its range, the A/D code, the volts shown.
void dvm_reading(const Pc& pc, Run& run, double range, int code, double volts);
// From clrscr: the voltmeter, if open, has closed; the log goes to disk.
void dvm_cleared(Pc& pc, Run& run);
// The log to disk, at the end of the run.
void dvm_sync(Run& run);

// "n 97  min -0.994 V  max 0.994 V  mean 0.001 V"
std::string dvm_stats_text(const Voltmeter& v);

// The unit's converter saturates: every voltage at or beyond the positive
// full scale reads 255, every one at or beyond -127.5 counts reads 0. A
// reading at either end may therefore stand for any voltage further out.
bool over_range(int code);
// "A/D 200", "A/D 255 over range": the reading in decimal, as the log gives it.
std::string dvm_reading_text(int code);

}  // namespace velkor::plat

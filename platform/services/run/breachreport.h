// Makes the simulated unit's referee seen at once: its first breach on the
// status line, every breach marked in the wire trace.
#pragma once

namespace velkor::plat {

struct Pc;
class Referee;

// From now on, for as long as pc lives.
void report_breaches(Pc& pc, Referee& referee);

}  // namespace velkor::plat

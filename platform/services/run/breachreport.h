// Makes the simulated unit's referee seen at once: its first breach on the
// status line, every breach marked in the wire trace.
#pragma once

namespace velkor::plat {

struct Run;
class Referee;

// From now on, for as long as run lives; the trace is the installed PC's tap.
void report_breaches(Run& run, Referee& referee);

}  // namespace velkor::plat

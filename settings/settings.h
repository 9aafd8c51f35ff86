// The acquisition settings held for the run, and the configuration file that
// keeps the port choice from one run to the next.
#pragma once

#include <cstdint>

namespace velkor {

extern int16_t dataport;    // data register of the unit's parallel port
extern int16_t statusport;  // always dataport + 1
extern int16_t smode;       // 0 CONTINOUS, 1 SINGLE, 2 NORM
extern int16_t trigslope;   // 1 rising (+), 0 falling (-)
extern int16_t trigpos;     // trigger position in eighths of the trace, 0..7
extern int16_t period;      // acquisition period in microseconds, 60..267
extern float voltrange;     // full scale of the unit's range, volts
extern float triglevel;     // trigger level, volts
extern float acqrate;       // sample rate, hertz: 1,000,000 / period

// Reads VELKOR.CFG at start-up and sets the port pair from it.
void rdconfig();
// F8: asks for LPT1 or LPT2, switches the port pair and writes VELKOR.CFG.
void configure();

}  // namespace velkor

// Every pass of the oscilloscope, as it is drawn: measured for the status
// line, and kept when the run records.
#include "graphics.h"
#include "pc.h"
#include "services/outputs/frame.h"
#include "services/outputs/measure.h"
#include "services/outputs/record.h"

namespace velkor {

void tracedrawn(const uint8_t* codes, int16_t trigcol, int16_t period_us, float fullscale) {
    plat::Pc& p = plat::pc();
    plat::FrameColumns cols{codes, trigcol, period_us, fullscale};
    p.status.readout = plat::measure_text(plat::measure(cols));
    if (p.recorder) p.recorder->pass(p, cols);
}

}  // namespace velkor

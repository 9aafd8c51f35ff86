// Every pass of the oscilloscope, as it is drawn: measured for the status
// line, and kept when the run records.
#include "graphics.h"
#include "pc.h"
#include "formats/frame.h"
#include "services/outputs/measure.h"
#include "services/outputs/record.h"
#include "services/run/publish.h"
#include "services/run/run.h"

namespace velkor {

void tracedrawn(const uint8_t* codes, int16_t trigcol, int16_t period_us, float fullscale) {
    plat::Run& r = plat::run();
    plat::FrameColumns cols{codes, trigcol, period_us, fullscale};
    const plat::Measurements m = plat::measure(cols);
    r.status.readout = plat::measure_text(m);
    if (r.outputs.recorder) r.outputs.recorder->pass(plat::pc(), r.report, cols);
    plat::seen_trace(r, plat::pc().clock.now(), cols, m);
}

}  // namespace velkor

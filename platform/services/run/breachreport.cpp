#include "services/run/breachreport.h"

#include "pc.h"
#include "port/sim/referee.h"
#include "port/tap.h"
#include "services/run/run.h"

namespace velkor::plat {

void report_breaches(Run& run, Referee& referee) {
    referee.on_breach = [&run](const Breach& b) {
        // The first says what went wrong; the rest mostly follow from it.
        if (run.status.protocol.empty()) run.status.protocol = "protocol: " + b.reason;
        if (PortTap* tap = pc().tap) tap->breach(b.t_us);
    };
}

}  // namespace velkor::plat

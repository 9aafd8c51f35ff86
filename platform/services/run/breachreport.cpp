#include "services/run/breachreport.h"

#include "pc.h"
#include "port/sim/referee.h"
#include "port/tap.h"

namespace velkor::plat {

void report_breaches(Pc& pc, Referee& referee) {
    referee.on_breach = [&pc](const Breach& b) {
        // The first says what went wrong; the rest mostly follow from it.
        if (pc.status.protocol.empty()) pc.status.protocol = "protocol: " + b.reason;
        if (pc.tap) pc.tap->breach(b.t_us);
    };
}

}  // namespace velkor::plat

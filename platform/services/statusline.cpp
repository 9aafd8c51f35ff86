/*
 * Builds the status string from the port's name and the nonempty notes, and compares it and the
 * screen's state with the last call's to detect a change.
 */
#include "services/statusline.h"

#include "pc.h"
#include "port/lpt.h"

namespace velkor::plat {

std::string status_text(const Pc& pc, std::string_view sep) {
    std::string s = pc.port ? pc.port->name() : "no port";
    for (const std::string* part : {&pc.status.note, &pc.status.alert}) {
        if (part->empty()) continue;
        s += sep;
        s += *part;
    }
    return s;
}

bool ScreenWatch::changed(const Pc& pc) {
    const bool graphics = pc.fb.active();
    const uint64_t gen = graphics ? pc.fb.generation() : pc.text.generation();
    std::string status = status_text(pc, "\n");
    // The two screens count generations separately, so equal numbers mean nothing unless the
    // screen kind matches too.
    if (known_ && graphics == graphics_ && gen == generation_ && status == status_) return false;
    switched_ = !known_ || graphics != graphics_;
    known_ = true;
    graphics_ = graphics;
    generation_ = gen;
    status_ = std::move(status);
    return true;
}

}  // namespace velkor::plat

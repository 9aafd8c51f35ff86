#include "services/run/statusline.h"

#include "pc.h"
#include "port/lpt.h"
#include "services/run/run.h"

namespace velkor::plat {

std::string status_text(const Pc& pc, const Run& run, std::string_view sep) {
    std::string s = pc.port ? pc.port->name() : "no port";
    // The readout last: a narrow line cuts numbers, never what went wrong.
    for (const std::string* part :
         {&run.status.protocol, &run.report.note(), &run.report.alert(), &run.status.readout}) {
        if (part->empty()) continue;
        s += sep;
        s += *part;
    }
    return s;
}

std::string shorten(std::string_view text, size_t width) {
    static constexpr std::string_view dots = "...";
    if (text.size() <= width) return std::string(text);
    if (width <= dots.size()) return std::string(dots.substr(0, width));
    const size_t room = width - dots.size();
    // After the last word that fits, without the separators that follow it.
    size_t cut = text.rfind(' ', room);
    if (cut != std::string_view::npos) cut = text.find_last_not_of(" |-", cut) + 1;
    // One long word (a path) is cut inside rather than dropped whole.
    if (cut == std::string_view::npos || cut < room / 2) {
        cut = room;
        while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
    }
    return std::string(text.substr(0, cut)) + std::string(dots);
}

bool ScreenWatch::changed(const Pc& pc, const Run& run) {
    const bool graphics = pc.fb.active();
    const uint64_t gen = graphics ? pc.fb.generation() : pc.text.generation();
    std::string status = status_text(pc, run, "\n");
    if (known_ && graphics == graphics_ && gen == generation_ && status == status_) return false;
    switched_ = !known_ || graphics != graphics_;
    known_ = true;
    graphics_ = graphics;
    generation_ = gen;
    status_ = std::move(status);
    return true;
}

}  // namespace velkor::plat

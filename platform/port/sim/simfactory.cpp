#include "port/sim/simfactory.h"

#include "port/sim/signalparse.h"
#include "port/sim/simunit.h"

namespace velkor::plat {

std::unique_ptr<PortDevice> make_sim_unit(const std::string& signal, const std::string& range,
                                           std::string& error) {
    auto s = parse_signal(signal, error);
    if (!s) return nullptr;
    auto r = parse_range(range, error);
    if (!r) return nullptr;
    return std::make_unique<SimUnit>(*s, *r);
}

}  // namespace velkor::plat

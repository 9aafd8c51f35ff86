// Placeholder until the simulated unit lands.
#include "port/nounit.h"
#include "port/sim/simfactory.h"
namespace velkor::plat {
std::unique_ptr<PortBackend> make_sim_unit(const std::string&, const std::string&, std::string&) {
    return std::make_unique<NoUnit>();
}
}  // namespace velkor::plat

// Placeholder until the hardware backend lands.
#include "port/hw/hwport.h"
namespace velkor::plat {
std::unique_ptr<PortBackend> make_hw_port(bool, std::string& error) {
    error = "hardware port not available yet";
    return nullptr;
}
int list_ports(std::FILE* out) {
    std::fputs("no ports\n", out);
    return 0;
}
}  // namespace velkor::plat

// Placeholder until the wire trace lands.
#include "port/wiretrace.h"
namespace velkor::plat {
std::unique_ptr<WireTrace> open_wire_trace(const std::string& path, std::string& error) {
    error = "wire trace not available yet: " + path;
    return nullptr;
}
}  // namespace velkor::plat

// Records every port access as a VCD file.
#pragma once

#include <memory>
#include <string>

#include "port/tap.h"

namespace velkor::plat {

class WireTrace : public PortTap {
public:
    // Writes what is buffered, so the file is complete and valid as it stands.
    virtual void flush() = 0;
};

// Returns nothing and sets error when the file cannot be created.
std::unique_ptr<WireTrace> open_wire_trace(const std::string& path, std::string& error);

}  // namespace velkor::plat

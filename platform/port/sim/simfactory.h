// Builds the simulated unit from --signal and --range.
#pragma once

#include <memory>
#include <string>

#include "port/device.h"

namespace velkor::plat {

// Empty strings mean the defaults. Returns nothing and sets error to one line
// naming the bad part of the text.
std::unique_ptr<PortDevice> make_sim_unit(const std::string& signal, const std::string& range,
                                           std::string& error);

}  // namespace velkor::plat

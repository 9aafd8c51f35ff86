// The real acquisition unit on a parallel port, through libieee1284.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "port/device.h"

namespace velkor::plat {

// The backend claims the port whose base address the program uses, anew
// whenever that address changes. raw_io also allows ports reached through
// /dev/port or raw I/O. It is always made: with no port to claim it reads as
// an idle port, so the program reports a unit not responding. When no port
// can be used at all, error holds the one line that says why, for the
// caller to say.
std::unique_ptr<PortDevice> make_hw_port(bool raw_io, std::string& error);

// --list-ports: prints the ports found; returns the exit status.
int list_ports(std::FILE* out);

}  // namespace velkor::plat

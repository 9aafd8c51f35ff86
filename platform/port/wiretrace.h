// Records every port access as a VCD file.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "port/tap.h"

namespace velkor::plat {

class WireTrace : public PortTap {
public:
    // Writes what is buffered, so the file is complete and valid as it stands.
    virtual void flush() = 0;
    // Writes what is buffered and closes the file; later accesses are not
    // recorded. The destructor does it for a trace not closed.
    virtual void close() = 0;
};

// What a trace says while the run goes on. lost: the file could not be
// written (the line names the file and the reason); the trace has stopped.
struct TraceReports {
    std::function<void(const std::string& line)> lost;
};

// Creates the file and writes the header. Returns nothing and sets error when
// the file cannot be created.
std::unique_ptr<WireTrace> open_wire_trace(const std::string& path, std::string& error, TraceReports reports = {});

}  // namespace velkor::plat

// Records every port access as a VCD file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "port/tap.h"
#include "reports.h"

namespace velkor::plat {

class WireTrace : public PortTap {
public:
    // Writes what is buffered, so the file is complete and valid as it stands.
    virtual void flush() = 0;
    // Writes what is buffered and closes the file; later accesses are not
    // recorded. The destructor does it for a trace not closed.
    virtual void close() = 0;
};

// A trace stops before it would fill the disk: at this size unless told.
constexpr uint64_t default_trace_max = uint64_t(256) << 20;
constexpr uint64_t least_trace_max = 4 << 10;

// Creates the file and writes the header. Returns nothing and sets error when
// the file cannot be created. While the run goes on the trace says to reports
// (if any) that its file could not be written (lost, naming the file and the
// reason) or reached its size limit (noted: it ends with a time stamp,
// valid); after either it records nothing.
std::unique_ptr<WireTrace> open_wire_trace(const std::string& path, std::string& error, Reports* reports = nullptr,
                                           uint64_t max_bytes = default_trace_max);

// --wire-trace FILE[,max=SIZE]: SIZE in bytes or with K, M or G (binary), at
// least least_trace_max. False with one line naming the value.
bool parse_wire_trace(const std::string& text, std::string& path, uint64_t& max_bytes, std::string& error);

// A size as a person reads it: "256 MiB", "1536 KiB", "5000 bytes".
std::string size_text(uint64_t bytes);

}  // namespace velkor::plat

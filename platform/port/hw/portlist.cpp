/*
 * Wraps libieee1284's list of ports and answers questions about it. The constructor runs the
 * search once and the other methods scan its result, so a port that appears later is not seen.
 * When the search fails, size() is 0, so each scan ends at once and finds nothing.
 */
#include "port/hw/portlist.h"

#include <cstdio>
#include <string_view>

namespace velkor::plat::hw {

bool kernel_port(const parport& p) {
    if (!p.filename) return false;
    std::string_view f = p.filename;
    return f.starts_with("/dev/parport") && f != "/dev/port";
}

std::string hex(unsigned long v) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%lx", v);
    return s;
}

bool found_by_kernel(const parport& p) { return p.name && *p.name && p.name != hex(p.base_addr); }

std::string describe(const parport& p) {
    // A null or empty file name falls through to the kernel's name, and a port with neither is
    // shown as raw I/O.
    const char* file = p.filename && *p.filename ? p.filename : found_by_kernel(p) ? p.name : "raw I/O";
    return hex(p.base_addr) + " " + file;
}

PortList::PortList() : status_(ieee1284_find_ports(&list_, 0)) {}

PortList::~PortList() {
    if (ok()) ieee1284_free_ports(&list_);
}

parport* PortList::find(unsigned long base, bool raw_io) const {
    parport* guessed = nullptr;
    for (int i = 0; i < size(); ++i) {
        parport& p = at(i);
        if (p.base_addr != base) continue;
        if (kernel_port(p)) return &p;
        // Kept while the scan goes on, since a kernel port with the same base may still follow and
        // wins; of several guesses the first stays.
        if (raw_io && !guessed) guessed = &p;
    }
    return guessed;
}

parport* PortList::at_base(unsigned long base) const {
    for (int i = 0; i < size(); ++i)
        if (at(i).base_addr == base) return &at(i);
    return nullptr;
}

bool PortList::any_usable(bool raw_io) const {
    for (int i = 0; i < size(); ++i)
        if (raw_io || kernel_port(at(i))) return true;
    return false;
}

bool PortList::any_found_by_kernel() const {
    for (int i = 0; i < size(); ++i)
        if (found_by_kernel(at(i))) return true;
    return false;
}

std::string PortList::summary() const {
    std::string s;
    for (int i = 0; i < size(); ++i) s += (s.empty() ? "" : ", ") + describe(at(i));
    return s.empty() ? "none" : s;
}

}  // namespace velkor::plat::hw

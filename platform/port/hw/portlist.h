// The parallel ports libieee1284 finds, and which of them may be used.
#pragma once

#include <ieee1284.h>

#include <string>

namespace velkor::plat::hw {

// A port the kernel's parport driver found, used through its ppdev device
// file. The others are addresses libieee1284 guesses and reaches through
// /dev/port or raw I/O, which can reach whatever hardware sits there.
bool kernel_port(const parport& p);

std::string hex(unsigned long v);

// "0x378 /dev/parport0"
std::string describe(const parport& p);

// The list of ports, freed when it goes.
class PortList {
public:
    PortList();
    ~PortList();
    PortList(const PortList&) = delete;
    PortList& operator=(const PortList&) = delete;

    bool ok() const { return status_ == E1284_OK; }
    int status() const { return status_; }
    int size() const { return ok() ? list_.portc : 0; }
    parport& at(int i) const { return *list_.portv[i]; }

    // The port at this base address that may be used, a kernel port before a
    // guessed one, the latter only with raw_io; nullptr if none may.
    parport* find(unsigned long base, bool raw_io) const;
    bool has(unsigned long base) const;
    bool any_usable(bool raw_io) const;
    // The ports found, "0x378 /dev/parport0, 0x278 /dev/port", or "none".
    std::string summary() const;

private:
    parport_list list_{};
    int status_;
};

}  // namespace velkor::plat::hw

// The parallel ports libieee1284 finds, and which of them may be used.
#pragma once

#include <ieee1284.h>

#include <string>

namespace velkor::plat::hw {

// A port the kernel's parport driver found, used through its ppdev device
// file. The others are addresses libieee1284 guesses and reaches through
// /dev/port or raw I/O, which can reach whatever hardware sits there, or
// kernel ports whose device file this user could not open.
bool kernel_port(const parport& p);

// A port the kernel found, named by it ("parport0"), ppdev or not. When no
// ppdev device file can be opened (the user is not in group lp, or ppdev is
// not loaded), libieee1284 still lists these, with no device file; guessed
// addresses are named by the address itself ("0x378").
bool found_by_kernel(const parport& p);

std::string hex(unsigned long v);

// "0x378 /dev/parport0"; "0x378 parport0" for a kernel port with no device
// file; "0x3bc raw I/O" for a guessed address with none.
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
    // The first port at this base address, usable or not.
    parport* at_base(unsigned long base) const;
    bool any_usable(bool raw_io) const;
    bool any_found_by_kernel() const;
    // The ports found, "0x378 /dev/parport0, 0x278 /dev/port", or "none".
    std::string summary() const;

private:
    parport_list list_{};
    int status_;
};

}  // namespace velkor::plat::hw

// One parallel port as the kernel's parport and ppdev drivers present it to
// the files opened on /dev/parport0: each open file is a ppdev user that
// registers at its first claim (exclusively after PPEXCL), claims and
// releases the port, and reaches the registers only while it holds it.
// Behind the registers is the unit. Every call is logged.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include "ppdev/calllog.h"
#include "ppdev/unit.h"

namespace velkor::ppdev {

// The kernel's ieee1284 state of a port, and of a file's view of it.
struct Ieee1284 {
    int mode;
    int phase;
};

class Port {
public:
    // modes: what PPGETMODES reports (PARPORT_MODE_*).
    Port(Unit& unit, unsigned modes, CallLog& log);

    // Open and close of one file (ppdev's open and release); fh names it.
    // A close that must wait for the port stops waiting when told to.
    uint64_t open(int flags);
    void close(uint64_t fh, const std::function<bool()>& give_up);
    // One ioctl; data holds the argument in and out (its size is the
    // command's). Returns 0 or -errno. interrupted() tells a claim that waits
    // for the port that its caller gave up (a signal).
    int ioctl(uint64_t fh, unsigned cmd, void* data, const std::function<bool()>& interrupted);
    // read() and write(): transfers in an IEEE 1284 mode.
    int transfer(uint64_t fh, bool write, size_t count);

private:
    struct File {
        bool registered = false;  // ppdev's pardevice
        bool excl = false;        // PPEXCL asked
        bool claimed = false;
        int uflags = 0;
        Ieee1284 state;        // the file's mode and phase while not claimed
        Ieee1284 saved{};      // the port's, kept while the file holds it
        uint8_t control = 0;   // the control register saved at release
        int64_t timeout_us = 0;
        uint8_t irqctl = 0;
        bool irqresponse = false;
    };

    int claim(uint64_t fh, File& f, std::unique_lock<std::mutex>& lock, const std::function<bool()>& interrupted);
    int register_file(File& f);
    void release(File& f);
    int claimed_ioctl(uint64_t fh, File& f, unsigned cmd, void* data, std::unique_lock<std::mutex>& lock,
                      const std::function<bool()>& interrupted);

    // The registers, as parport_pc drives them.
    void write_data(uint8_t v);
    uint8_t read_data() const;
    uint8_t read_status();
    void frob_control(uint8_t mask, uint8_t val);  // the four control lines
    void data_dir(bool reverse);

    // IEEE 1284 negotiation (parport_negotiate): 0, -1 (not IEEE 1284) or 1
    // (mode rejected).
    int negotiate(int mode);
    void terminate();
    bool wait_peripheral(uint8_t mask, uint8_t val);

    uint64_t now() const;
    void log(uint64_t fh, const std::string& what);

    Unit& unit_;
    const unsigned modes_;
    CallLog& log_;
    const uint64_t origin_ns_;

    std::mutex ioctls_;  // ppdev runs one ioctl at a time, as the kernel's pp_do_mutex
    std::mutex m_;       // the port's and the files' state
    std::condition_variable freed_;
    std::map<uint64_t, File> files_;
    uint64_t next_fh_ = 1;

    int devices_ = 0;          // files registered
    bool excl_holder_ = false; // one of them registered exclusively
    uint64_t cad_ = 0;         // the file holding the port; 0: none
    int waiting_ = 0;          // claims waiting for it
    Ieee1284 ieee_;
    uint8_t data_ = 0xFF;      // the data latch
    uint8_t control_ = 0x0C;   // control register: nINIT high, SELECT IN, forward
};

}  // namespace velkor::ppdev

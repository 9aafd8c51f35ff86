// IEEE 1284 negotiation as parport_negotiate runs it, on the unit's real
// lines: the extensibility byte goes out on the data pins, and the answer is
// looked for on the status pins for as long as the kernel waits.
#include <linux/parport.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "ppdev/phase.h"
#include "ppdev/port.h"

namespace velkor::ppdev {
namespace {

constexpr uint8_t strobe = PARPORT_CONTROL_STROBE, autofd = PARPORT_CONTROL_AUTOFD,
                  select_in = PARPORT_CONTROL_SELECT;
constexpr uint8_t error = PARPORT_STATUS_ERROR, select = PARPORT_STATUS_SELECT, paperout = PARPORT_STATUS_PAPEROUT,
                  ack = PARPORT_STATUS_ACK;
// parport_wait_peripheral gives up after 40 ms.
constexpr auto peripheral_wait = std::chrono::milliseconds(40);

}  // namespace

bool Port::wait_peripheral(uint8_t mask, uint8_t val) {
    auto end = std::chrono::steady_clock::now() + peripheral_wait;
    while (true) {
        if ((read_status() & mask) == val) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

void Port::terminate() {
    // Events 22 to 29; a peripheral that does not answer delays, nothing more.
    frob_control(select_in | autofd, select_in);
    wait_peripheral(ack, 0);
    frob_control(autofd, autofd);
    wait_peripheral(ack, ack);
    frob_control(autofd, 0);
    ieee_ = {IEEE1284_MODE_COMPAT, phase::fwd_idle};
}

int Port::negotiate(int mode) {
    if (ieee_.mode == mode) return 0;
    if ((ieee_.mode & ~IEEE1284_ADDR) == (mode & ~IEEE1284_ADDR)) {
        ieee_.mode = mode;
        return 0;
    }
    if (ieee_.mode != IEEE1284_MODE_COMPAT) terminate();
    if (mode == IEEE1284_MODE_COMPAT) return 0;

    int m = mode & ~IEEE1284_ADDR;
    switch (mode) {
    case IEEE1284_MODE_ECPSWE: m = IEEE1284_MODE_ECP; break;
    case IEEE1284_MODE_EPPSL:
    case IEEE1284_MODE_EPPSWE: m = IEEE1284_MODE_EPP; break;
    case IEEE1284_MODE_BECP: return -ENOSYS;
    }
    if (mode & IEEE1284_EXT_LINK) m = 1 << 7;
    ieee_.phase = phase::negotiation;

    frob_control(strobe | autofd | select_in, select_in);
    data_dir(false);
    write_data(uint8_t(m));  // event 0
    frob_control(select_in | autofd, autofd);
    // Event 2: PError, Select and nFault high, nAck low.
    if (!wait_peripheral(error | select | paperout | ack, error | select | paperout)) {
        frob_control(select_in | autofd, select_in);
        ieee_.phase = phase::fwd_idle;
        return -1;
    }
    frob_control(strobe, strobe);  // event 3
    frob_control(strobe | autofd, 0);  // event 4
    // Event 6: nAck high; then XFlag says whether the mode is taken. An
    // extensibility link is more than this device goes into: rejected.
    if (!wait_peripheral(ack, ack) || (mode && !(read_status() & select)) || (mode & IEEE1284_EXT_LINK)) {
        terminate();
        return 1;
    }
    ieee_.mode = mode;
    if (m & IEEE1284_MODE_ECP) {
        frob_control(autofd, autofd);  // event 30
        wait_peripheral(paperout, paperout);  // event 31
        ieee_.phase = phase::fwd_idle;
    } else {
        ieee_.phase = mode == IEEE1284_MODE_NIBBLE || mode == IEEE1284_MODE_BYTE ? phase::rev_idle : phase::fwd_idle;
    }
    return 0;
}

}  // namespace velkor::ppdev

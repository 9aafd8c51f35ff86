#include "port/hw/claim.h"

#include <cerrno>
#include <cstring>

#include "port/hw/portlist.h"

namespace velkor::plat::hw {

Claim::Claim(parport& port) : port_(port) {
    int caps = 0;
    errno = 0;
    int r = ieee1284_open(&port_, F1284_EXCL, &caps);
    // /dev/port and raw I/O know no exclusive opening; only ppdev does.
    if (r == E1284_NOTAVAIL && !kernel_port(port_)) {
        errno = 0;
        r = ieee1284_open(&port_, 0, &caps);
    }
    if (r != E1284_OK) {
        fail("open", r);
        return;
    }
    opened_ = true;
    // The claim comes before the look at the capabilities: opening asks
    // ppdev for the port's modes under a claim of its own, and when another
    // driver (lp) or program holds the port that claim fails and the modes
    // come back without pin-level access. Our own claim then says why.
    errno = 0;
    r = ieee1284_claim(&port_);
    if (r != E1284_OK) {
        fail("claim", r);
        return;
    }
    claimed_ = true;
    if (!(caps & CAP1284_RAW)) {
        reason_ = "the port at " + describe(port_) + " gives no pin-level access";
        return;
    }
    ok_ = true;
    // A bidirectional port may have been left reading; the unit needs the
    // data lines driven. Only through ppdev: over raw I/O libieee1284 would
    // rewrite the whole control register, which the unit does not use and
    // which stays as the machine left it.
    if (kernel_port(port_)) ieee1284_data_dir(&port_, 0);
}

Claim::~Claim() {
    if (claimed_) ieee1284_release(&port_);
    if (opened_) ieee1284_close(&port_);
}

void Claim::fail(const std::string& what, int result) {
    const int e = errno;  // before anything else may change it
    const std::string at = describe(port_);
    if (e == EACCES || e == EPERM) {
        reason_ = "no permission to open the port at " + at + ": add your user to group lp and log in again";
    } else if (e == EBUSY || (what == "claim" && e == ENXIO)) {
        // ppdev registers a user at its first claim, and refuses to when the
        // port is held by someone else and one of the two wants it alone.
        reason_ = "the port at " + at + " is taken by another program or driver";
    } else if (result == E1284_INIT && e == 0) {
        reason_ = "the port at " + at + " could not be set up (another program or driver may hold it)";
    } else if (e == ENOENT || e == ENODEV || e == ENXIO) {
        reason_ = "the port at " + at + " has no device (is the ppdev module loaded?)";
    } else if (result == E1284_INVALIDPORT) {
        reason_ = "the port at " + at + " is already open";
    } else {
        reason_ = "cannot " + what + " the port at " + at + ": " +
                  (e ? std::strerror(e) : "libieee1284 error " + std::to_string(result));
    }
}

}  // namespace velkor::plat::hw

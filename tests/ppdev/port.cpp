/*
 * Answers the calls made on open files by keeping the port's registers in memory and passing
 * changes of the data pins on to the unit. ioctl() and transfer() lock ioctls_ first and m_
 * second, then look the file up; ioctl() handles what needs no claim and hands the rest to
 * claimed_ioctl(). A claim makes the file's control register and IEEE 1284 state the live ones,
 * control_ and ieee_, and a release puts them back in the file, so a mode or phase is read from
 * one place or the other according to claimed. The register functions run with m_ held and give
 * the unit the time from now().
 */
#include "ppdev/port.h"

#include <linux/parport.h>
#include <linux/ppdev.h>

#include <fcntl.h>
#include <sys/ioctl.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ppdev/phase.h"

namespace velkor::ppdev {
namespace {

// ppdev's fixed-size forms of PPGETTIME and PPSETTIME.
constexpr unsigned get_time32 = _IOR(PP_IOCTL, 0x95, int32_t[2]);
constexpr unsigned set_time32 = _IOW(PP_IOCTL, 0x96, int32_t[2]);
// The argument's size is part of the command number, so these differ from the 32-bit forms (16
// bytes against 8) though both pairs share 0x95 and 0x96.
constexpr unsigned get_time64 = _IOR(PP_IOCTL, 0x95, int64_t[2]);
constexpr unsigned set_time64 = _IOW(PP_IOCTL, 0x96, int64_t[2]);

// A new pardevice's wait for the peripheral, and its control register.
constexpr int64_t default_timeout_us = 5'000'000;
// INIT (0x04) and SELECT (0x08) set, direction bit clear: a file's first claim leaves the port
// driving forward.
constexpr uint8_t initial_control = 0x0C;
// The direction bit is left out on purpose: it has to go through data_dir(), which also tells the
// unit that the pins changed.
constexpr uint8_t control_lines = PARPORT_CONTROL_STROBE | PARPORT_CONTROL_AUTOFD | PARPORT_CONTROL_INIT |
                                  PARPORT_CONTROL_SELECT;
constexpr uint8_t reverse_bit = 0x20;

// The flag bits are masked off before the comparison, so nibble mode asked with IEEE1284_DEVICEID
// still starts in rev_idle.
int initial_phase(int mode) {
    switch (mode & ~(IEEE1284_DEVICEID | IEEE1284_ADDR)) {
    case IEEE1284_MODE_NIBBLE:
    case IEEE1284_MODE_BYTE: return phase::rev_idle;
    }
    return phase::fwd_idle;
}

// At least two digits, so 5 gives "05"; a full 32-bit command number takes eight and still fits
// the buffer.
std::string hex(unsigned v) {
    char s[16];
    std::snprintf(s, sizeof s, "%02x", v);
    return s;
}

// Copies bytes instead of casting, so data needs no alignment. It reads exactly sizeof(T), so T
// must match the command's argument type.
template <typename T> T get(const void* data) {
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

// T is deduced from the value passed, and that alone decides how many bytes are written: an int
// variable writes four, a uint8_t one.
template <typename T> void put(void* data, T v) { std::memcpy(data, &v, sizeof v); }

uint64_t monotonic_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1'000'000'000u + uint64_t(t.tv_nsec);
}

}  // namespace

Port::Port(Unit& unit, unsigned modes, CallLog& log)
    : unit_(unit), modes_(modes), log_(log), origin_ns_(monotonic_ns()),
      ieee_{IEEE1284_MODE_COMPAT, phase::fwd_idle} {}

// Microseconds since the Port was made, rounded down; the log and the unit share this clock, so
// their times can be compared.
uint64_t Port::now() const { return (monotonic_ns() - origin_ns_) / 1000; }

void Port::log(uint64_t fh, const std::string& what) { log_.call(now(), fh, what); }

uint64_t Port::open(int flags) {
    std::lock_guard lock(m_);
    // Numbers start at 1, because 0 in cad_ means that nobody holds the port.
    uint64_t fh = next_fh_++;
    // The file is not registered here; that waits for its first PPCLAIM. The access mode is only
    // logged.
    files_[fh].state = {IEEE1284_MODE_COMPAT, initial_phase(IEEE1284_MODE_COMPAT)};
    log(fh, (flags & O_ACCMODE) == O_RDONLY ? "open rdonly" : (flags & O_ACCMODE) == O_WRONLY ? "open wronly"
                                                                                                : "open rdwr");
    return fh;
}

// As ppdev's release: a file still in another mode is brought back to
// compatibility mode, a claim it forgot is released, its pardevice goes.
void Port::close(uint64_t fh, const std::function<bool()>& give_up) {
    // A unique_lock, since claim() has to let go of m_ while it waits. ioctls_ is not taken, so a
    // close can free the port while an ioctl on another file is waiting for it.
    std::unique_lock lock(m_);
    auto it = files_.find(fh);
    if (it == files_.end()) return;
    File& f = it->second;
    bool back_to_compat = false;
    // A file that released the port in another mode must hold it again before the lines may be
    // moved. If give_up ends the wait, claimed stays false and both the negotiation and the
    // release below are skipped.
    if (!f.claimed && f.registered && f.state.mode != IEEE1284_MODE_COMPAT && claim(fh, f, lock, give_up) == 0) {
        f.claimed = true;
        f.saved = ieee_;
        ieee_ = f.state;
        back_to_compat = true;
    } else if (f.claimed && f.registered && ieee_.mode != IEEE1284_MODE_COMPAT) {
        back_to_compat = true;
    }
    // Must come before the release: the negotiation moves the control lines and works on the live
    // ieee_.
    if (back_to_compat) negotiate(IEEE1284_MODE_COMPAT);
    if (f.claimed) {
        f.state = ieee_;
        ieee_ = f.saved;
        release(f);
        log(fh, "release of a claim never released");
    }
    if (f.registered) {
        --devices_;
        // An exclusive user is the only one registered, so its going always clears the flag.
        if (f.excl) excl_holder_ = false;
    }
    // f refers into the map and is gone after this; the log line needs only fh.
    files_.erase(it);
    log(fh, "close");
}

// parport_register_device: an exclusive user only on a port nobody uses, and
// nobody once it has one.
int Port::register_file(File& f) {
    if (excl_holder_ || (f.excl && devices_ > 0)) return -ENXIO;
    ++devices_;
    excl_holder_ = f.excl;
    f.registered = true;
    // Not yet on the port: claim() loads this value into control_ when the file gets its turn.
    f.control = initial_control;
    f.timeout_us = default_timeout_us;
    return 0;
}

// parport_claim_or_block: waits while another user holds the port; a signal
// ends the wait.
int Port::claim(uint64_t fh, File& f, std::unique_lock<std::mutex>& lock, const std::function<bool()>& interrupted) {
    // A free port, or one this file already holds, is taken without waiting.
    if (cad_ != 0 && cad_ != fh) {
        ++waiting_;
        while (cad_ != 0) {
            // The wait drops m_ and wakes every 10 ms, because nothing notifies freed_ when the
            // caller is interrupted. interrupted() is asked only while the port is still held, so
            // a port freed in the same moment is taken rather than refused.
            freed_.wait_for(lock, std::chrono::milliseconds(10));
            if (cad_ != 0 && interrupted()) {
                --waiting_;
                return -EINTR;
            }
        }
        --waiting_;
    }
    cad_ = fh;
    // The port takes this user's saved control register, direction and all.
    const bool was_reverse = control_ & reverse_bit;
    control_ = f.control;
    // Turning the port round changes what is on the pins: a reverse user's claim shows the unit
    // 0xFF, and a later forward user's claim brings back the latch.
    if (bool(control_ & reverse_bit) != was_reverse) unit_.drive(read_data(), now());
    return 0;
}

// Saves only the control register. The data latch belongs to the port, so the next holder finds
// the last byte written by whoever came before. Callers save ieee_ themselves before they call
// this.
void Port::release(File& f) {
    f.control = control_;
    cad_ = 0;
    // Claims and a yielding file wait on the same condition, so all are woken and each checks for
    // itself.
    freed_.notify_all();
}

int Port::ioctl(uint64_t fh, unsigned cmd, void* data, const std::function<bool()>& interrupted) {
    // Held even while a claim waits below, unlike m_. The order, ioctls_ before m_, must be the
    // same wherever both are taken.
    std::lock_guard one_at_a_time(ioctls_);
    std::unique_lock lock(m_);
    auto it = files_.find(fh);
    if (it == files_.end()) return -EBADF;
    File& f = it->second;
    // Commands in this switch work without a claim; whatever falls out of it needs one.
    switch (cmd) {
    case PPCLAIM: {
        if (f.claimed) {
            log(fh, "PPCLAIM EINVAL (already claimed)");
            return -EINVAL;
        }
        if (!f.registered) {
            // Runs once per file. A refusal leaves registered false, so the next PPCLAIM tries
            // again.
            if (int r = register_file(f)) {
                log(fh, std::string("PPCLAIM ENXIO (") +
                            (excl_holder_ ? "held exclusively by another" : "others registered") + ")");
                return r;
            }
        }
        // An interrupted claim keeps the registration, so the file still counts against an
        // exclusive user.
        if (int r = claim(fh, f, lock, interrupted)) {
            log(fh, "PPCLAIM EINTR");
            return r;
        }
        f.claimed = true;
        // The port's own state is put aside and the file's becomes live; PPRELEASE and close()
        // undo this swap.
        f.saved = ieee_;
        ieee_ = f.state;
        log(fh, std::string("PPCLAIM") + (f.excl ? " exclusive" : ""));
        return 0;
    }
    case PPEXCL:
        // Exclusiveness is settled at registration, so it cannot be added later; repeating it on
        // an exclusive file is harmless.
        if (f.registered) {
            log(fh, f.excl ? "PPEXCL (already)" : "PPEXCL EINVAL (registered shared)");
            return f.excl ? 0 : -EINVAL;
        }
        f.excl = true;
        log(fh, "PPEXCL");
        return 0;
    case PPSETMODE: {
        int mode = get<int>(data);
        // Sets the mode and its starting phase without moving a line or checking the value; only
        // PPNEGOT talks to the peripheral.
        f.state = {mode, initial_phase(mode)};
        if (f.claimed) ieee_ = f.state;
        log(fh, "PPSETMODE " + hex(unsigned(mode)));
        return 0;
    }
    case PPGETMODE: {
        int mode = f.claimed ? ieee_.mode : f.state.mode;
        put(data, mode);
        log(fh, "PPGETMODE " + hex(unsigned(mode)));
        return 0;
    }
    case PPSETPHASE: {
        int p = get<int>(data);
        f.state.phase = p;
        if (f.claimed) ieee_.phase = p;
        log(fh, "PPSETPHASE " + std::to_string(p));
        return 0;
    }
    case PPGETPHASE: {
        int p = f.claimed ? ieee_.phase : f.state.phase;
        put(data, p);
        log(fh, "PPGETPHASE " + std::to_string(p));
        return 0;
    }
    case PPGETMODES:
        put(data, modes_);
        log(fh, "PPGETMODES " + hex(modes_));
        return 0;
    case PPSETFLAGS: {
        f.uflags = get<int>(data) & PP_FLAGMASK;
        log(fh, "PPSETFLAGS " + hex(unsigned(f.uflags)));
        return 0;
    }
    case PPGETFLAGS:
        put(data, f.uflags);
        log(fh, "PPGETFLAGS " + hex(unsigned(f.uflags)));
        return 0;
    }
    // Comes before the unknown-command check, so an unknown command on an unclaimed file is logged
    // as not claimed.
    if (!f.claimed) {
        log(fh, "ioctl " + hex(cmd) + " EINVAL (port not claimed)");
        return -EINVAL;
    }
    return claimed_ioctl(fh, f, cmd, data, lock, interrupted);
}

// Called only with the port claimed by fh and m_ held through lock, which is passed on because
// PPYIELD has to wait.
int Port::claimed_ioctl(uint64_t fh, File& f, unsigned cmd, void* data, std::unique_lock<std::mutex>& lock,
                        const std::function<bool()>& interrupted) {
    switch (cmd) {
    case PPRSTATUS: {
        uint8_t s = read_status();
        put(data, s);
        log(fh, "PPRSTATUS " + hex(s));
        return 0;
    }
    case PPRDATA: {
        uint8_t d = read_data();
        put(data, d);
        log(fh, "PPRDATA " + hex(d));
        return 0;
    }
    case PPRCONTROL: {
        // Answered from the stored register without asking the unit, and without the direction
        // bit: 0x2C reads as 0x0C.
        uint8_t c = control_ & control_lines;
        put(data, c);
        log(fh, "PPRCONTROL " + hex(c));
        return 0;
    }
    case PPWDATA: {
        uint8_t d = get<uint8_t>(data);
        // Logged before the write, so that a note the unit causes follows the command that caused
        // it.
        log(fh, "PPWDATA " + hex(d));
        write_data(d);
        return 0;
    }
    case PPWCONTROL: {
        uint8_t c = get<uint8_t>(data);
        log(fh, "PPWCONTROL " + hex(c));
        // parport_pc still honours the direction bit written this way.
        if (c & reverse_bit) data_dir(true);
        frob_control(control_lines, c & control_lines);
        return 0;
    }
    case PPFCONTROL: {
        auto fr = get<ppdev_frob_struct>(data);
        log(fh, "PPFCONTROL mask " + hex(fr.mask) + " val " + hex(fr.val));
        if (fr.mask & reverse_bit) data_dir(fr.val & reverse_bit);
        frob_control(fr.mask & control_lines, fr.val & control_lines);
        return 0;
    }
    case PPDATADIR: {
        int reverse = get<int>(data);
        log(fh, reverse ? "PPDATADIR reverse" : "PPDATADIR forward");
        data_dir(reverse != 0);
        return 0;
    }
    case PPRELEASE:
        // The live state must be saved before it is overwritten, or the mode the file negotiated
        // would be lost. The file stays registered, so its next claim skips that step.
        f.state = ieee_;
        ieee_ = f.saved;
        release(f);
        f.claimed = false;
        log(fh, "PPRELEASE");
        return 0;
    case PPYIELD:
        log(fh, "PPYIELD");
        // Only when another user waits: let it have the port, then wait for
        // it back.
        if (waiting_ == 0) return 0;
        release(f);
        // The second condition covers a waiter that gave up, or a close that took the port and
        // released it again before this thread woke: cad_ is 0 in both cases. After a second the
        // file stops waiting for that and queues for the port itself.
        freed_.wait_for(lock, std::chrono::seconds(1), [&] { return cad_ != 0 || waiting_ == 0; });
        return claim(fh, f, lock, interrupted);
    case PPNEGOT: {
        int mode = get<int>(data);
        int r = negotiate(mode);
        // -1 and 1 are negotiate()'s own answers and become errno values; -ENOSYS is one already
        // and passes through.
        r = r == -1 ? -EIO : r == 1 ? -ENXIO : r;
        log(fh, "PPNEGOT " + hex(unsigned(mode)) + (r == 0 ? "" : r == -EIO ? " EIO" : r == -ENXIO ? " ENXIO" : " ENOSYS"));
        return r;
    }
    case PPWCTLONIRQ:
        f.irqctl = get<uint8_t>(data);
        f.irqresponse = true;
        log(fh, "PPWCTLONIRQ " + hex(f.irqctl));
        return 0;
    case PPCLRIRQ:
        // The port has no interrupt line (irq -1): none ever counted.
        put(data, 0);
        log(fh, "PPCLRIRQ 0");
        return 0;
    case set_time32:
    case set_time64: {
        int64_t sec, usec;
        if (cmd == set_time32) {
            auto t = get<std::array<int32_t, 2>>(data);
            sec = t[0], usec = t[1];
        } else {
            auto t = get<std::array<int64_t, 2>>(data);
            sec = t[0], usec = t[1];
        }
        // Refuses a negative part and a total of zero. Microseconds above a million are accepted
        // and carried: 1 s and 1500000 us are stored as 2500000 and read back as 2 and 500000.
        const bool bad = sec < 0 || usec < 0 || sec * 1'000'000 + usec <= 0;
        log(fh, "PPSETTIME " + std::to_string(sec) + "." + std::to_string(usec) + (bad ? " EINVAL" : ""));
        if (bad) return -EINVAL;
        f.timeout_us = sec * 1'000'000 + usec;
        return 0;
    }
    case get_time32:
        put(data, std::array<int32_t, 2>{int32_t(f.timeout_us / 1'000'000), int32_t(f.timeout_us % 1'000'000)});
        log(fh, "PPGETTIME");
        return 0;
    case get_time64:
        put(data, std::array<int64_t, 2>{f.timeout_us / 1'000'000, f.timeout_us % 1'000'000});
        log(fh, "PPGETTIME");
        return 0;
    }
    log(fh, "ioctl " + hex(cmd) + " EINVAL (unknown)");
    return -EINVAL;
}

// read() and write() run the mode set with PPSETMODE; compatibility mode
// reads by negotiating byte or nibble mode first. The unit speaks no IEEE
// 1284, so the negotiation fails as it would on the wire.
int Port::transfer(uint64_t fh, bool write, size_t count) {
    std::lock_guard one_at_a_time(ioctls_);
    std::lock_guard lock(m_);
    auto it = files_.find(fh);
    if (it == files_.end()) return -EBADF;
    const char* what = write ? "write " : "read ";
    if (!it->second.claimed) {
        log(fh, what + std::to_string(count) + " EINVAL (port not claimed)");
        return -EINVAL;
    }
    // A zero count succeeds, but only after the claim check.
    if (count == 0) return 0;
    int mode = ieee_.mode & ~(IEEE1284_DEVICEID | IEEE1284_ADDR);
    if (!write && mode == IEEE1284_MODE_COMPAT) {
        // Byte mode has the peripheral drive the data lines, so it is tried only when the port can
        // release them; if it is refused, nibble mode is tried next.
        bool in = ((modes_ & PARPORT_MODE_TRISTATE) && negotiate(IEEE1284_MODE_BYTE) == 0) ||
                  negotiate(IEEE1284_MODE_NIBBLE) == 0;
        if (!in) {
            log(fh, what + std::to_string(count) + " EIO (no IEEE 1284 peripheral)");
            return -EIO;
        }
    }
    // A transfer after a successful negotiation is beyond this device.
    log(fh, what + std::to_string(count) + " EIO (transfers not emulated)");
    return -EIO;
}

// --- the registers ---------------------------------------------------------------

void Port::write_data(uint8_t v) {
    // The latch takes the byte even in reverse, when the pins do not show it; data_dir() or
    // claim() drives it once the port turns forward.
    data_ = v;
    if (control_ & reverse_bit) return;
    // Counters taken before the drive, so a difference afterwards belongs to this very write.
    const uint64_t words = unit_.words(), breaches = unit_.breaches();
    unit_.drive(v, now());
    if (unit_.words() != words) log_.note("unit: configuration word " + std::to_string(unit_.last_word()));
    // The real library's accesses are held to the protocol as every in-process run is.
    if (unit_.breaches() != breaches) log_.note("unit: protocol breach: " + unit_.last_breach());
}

// Driven by the port, the lines read back as the latch; turned round,
// nothing drives them and they float high.
uint8_t Port::read_data() const { return control_ & reverse_bit ? 0xFF : data_; }

// Reading is not passive: the unit is told the time and may count a breach, which is noted before
// the caller logs the read.
uint8_t Port::read_status() {
    const uint64_t breaches = unit_.breaches();
    uint8_t s = unit_.status_register(now());
    if (unit_.breaches() != breaches) log_.note("unit: protocol breach: " + unit_.last_breach());
    return s;
}

// Clears the bits in mask, then flips those in val. From 0x0C, mask 0x02 with val 0x02 gives 0x0E,
// but mask 0 with val 0x04 toggles INIT and gives 0x08.
void Port::frob_control(uint8_t mask, uint8_t val) { control_ = uint8_t((control_ & ~mask) ^ val); }

void Port::data_dir(bool reverse) {
    const bool was = control_ & reverse_bit;
    control_ = reverse ? uint8_t(control_ | reverse_bit) : uint8_t(control_ & ~reverse_bit);
    // Uses the new direction, so the unit sees 0xFF in reverse and the latch going forward;
    // without a change it is not called.
    if (was != reverse) unit_.drive(read_data(), now());
}

}  // namespace velkor::ppdev

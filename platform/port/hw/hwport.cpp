// The real unit's side of the port: every data write the link makes goes to
// the port's data pins, every status read comes from its status pins, in
// order, with nothing cached or skipped.
#include "port/hw/hwport.h"

#include <ieee1284.h>

#include "port/hw/claim.h"
#include "port/hw/portlist.h"
#include "port/nounit.h"

namespace velkor::plat {
namespace {

using hw::Claim;
using hw::PortList;

// libieee1284 offers no ppdev device when none of /dev/parport* opens.
const char* const no_ppdev_fix = "add your user to group lp and log in again, or load the ppdev module";

class HwPort final : public PortDevice {
public:
    explicit HwPort(bool raw_io) : raw_io_(raw_io), said_(startup_problem()) {
        name_ = said_.empty() ? "hw: port claimed at the first exchange" : said_;
    }

    // The claim goes first (release, close), then the list.
    ~HwPort() override { claim_.reset(); }

    // The port in use failed: said again at the end where it can be read,
    // unless the line at start already said that no port could be used.
    std::string still_wrong() const override { return said_.empty() ? failure_ : std::string(); }

    // Claimed now, so that the status line names the port chosen at once.
    void chosen(uint16_t base, uint64_t) override { select(base); }

    // Which bases have a port only the claim can tell: every address the
    // program names is tried, and a failed claim says why.
    bool answers_at(uint16_t) const override { return true; }

    uint8_t status_pins(uint16_t base, uint64_t) override {
        select(base);
        if (!claim_) return NoUnit::floating;
        // libieee1284 gives the lines' levels, with the port's inversion of
        // BUSY already taken out.
        int s = ieee1284_read_status(&claim_->port());
        if (s < 0) return NoUnit::floating;
        return uint8_t(s) & pin::status;
    }

    void data_pins(uint16_t base, uint8_t value, uint64_t) override {
        select(base);
        if (claim_) ieee1284_write_data(&claim_->port(), value);
    }

    const char* name() const override { return name_.c_str(); }

    const std::string& said() const { return said_; }

private:
    // Empty when some port may be used; otherwise why none can.
    std::string startup_problem() const {
        if (!ports_.ok())
            return "cannot look for parallel ports (libieee1284 error " + std::to_string(ports_.status()) + ")";
        if (ports_.size() == 0) return "no parallel port found: the unit will not respond";
        if (!ports_.any_usable(raw_io_) && ports_.any_found_by_kernel())
            return "the kernel found parallel ports (" + ports_.summary() + ") but none can be opened through "
                   "ppdev: " + no_ppdev_fix;
        if (!ports_.any_usable(raw_io_))
            return "no parallel port found by the kernel, only guessed addresses reached through /dev/port or raw "
                   "I/O (" + ports_.summary() + "): run as root with --raw-io to use them";
        return "";
    }

    // The program switched ports (or made its first access): let go of the
    // old one and claim the one at this address.
    void select(uint16_t base) {
        if (base == base_) return;
        base_ = base;
        claim_.reset();
        std::string why = claim(base);
        if (why.empty()) {
            name_ = "hw " + hw::describe(claim_->port());
            failure_.clear();  // the port in use works
        } else {
            claim_.reset();
            name_ = failure_ = why;
        }
    }

    std::string claim(uint16_t base) {
        const std::string at = hw::hex(base);
        if (!ports_.ok()) return "no parallel port at " + at + ": " + said_;
        parport* p = ports_.find(base, raw_io_);
        const parport* there = ports_.at_base(base);
        if (!p && there && hw::found_by_kernel(*there))
            return "cannot open the port at " + hw::describe(*there) + " through ppdev: " + no_ppdev_fix;
        if (!p && there)
            return "the port at " + at + " is reachable only through /dev/port or raw I/O, which can reach other "
                   "hardware: run as root with --raw-io to use it";
        if (!p) return "no parallel port at " + at + " (ports found: " + ports_.summary() + ")";
        claim_ = std::make_unique<Claim>(*p);
        return claim_->ok() ? std::string() : claim_->reason();
    }

    bool raw_io_;
    PortList ports_;
    std::string said_;
    std::unique_ptr<Claim> claim_;
    int base_ = -1;
    std::string name_;
    std::string failure_;
};

}  // namespace

std::unique_ptr<PortDevice> make_hw_port(bool raw_io, std::string& error) {
    auto port = std::make_unique<HwPort>(raw_io);
    error = port->said();
    return port;
}

int list_ports(std::FILE* out) {
    PortList ports;
    if (!ports.ok()) {
        std::fprintf(stderr, "velkor: cannot look for parallel ports (libieee1284 error %d)\n", ports.status());
        return 1;
    }
    if (ports.size() == 0) std::fputs("no parallel ports found\n", out);
    for (int i = 0; i < ports.size(); ++i) {
        const parport& p = ports.at(i);
        const std::string at = hw::hex(p.base_addr);
        // A guessed port is named by its address: no need to say it twice.
        const bool kernel = hw::found_by_kernel(p);
        std::string what = kernel ? p.name : "";
        if (!hw::kernel_port(p))
            what += (what.empty() ? "" : "  ") +
                    std::string(kernel ? "(no ppdev device file opens: group lp? module ppdev?)"
                                       : "(guessed address: only with --raw-io, as root)");
        const char* file = p.filename && *p.filename ? p.filename : kernel ? "-" : "raw I/O";
        std::fprintf(out, "%-7s %-16s %s\n", at.c_str(), file, what.c_str());
    }
    return 0;
}

}  // namespace velkor::plat

// A PC with the simulated unit on its port and a tap that keeps every access.
#pragma once

#include <cstdint>
#include <vector>

#include "link.h"
#include "pc.h"
#include "port/tap.h"
#include "port/sim/simunit.h"
#include "support/harness.h"
#include "support/simunit_access.h"
#include "support/workdir.h"

namespace velkor::test {

struct Access {
    bool write;
    uint16_t port;
    uint8_t value;
    // Simulated time in microseconds.
    uint64_t t;
};

class Recorder : public plat::PortTap {
public:
    std::vector<Access> log;
    void read(uint16_t port, uint8_t value, uint64_t t) override { log.push_back({false, port, value, t}); }
    void write(uint16_t port, uint8_t value, uint64_t t) override { log.push_back({true, port, value, t}); }

    std::vector<uint8_t> writes() const {
        std::vector<uint8_t> w;
        for (const Access& a : log)
            if (a.write) w.push_back(a.value);
        return w;
    }
    // Points into log, so a later access may invalidate it; null when nothing was written.
    const Access* last_write() const {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->write) return &*it;
        return nullptr;
    }
};

// The harness holds plain pointers to unit and rec, so a copied Rig would still use the
// original's. Members are destroyed in reverse order, which makes h outlive neither pointer's use
// by accident: keep unit and rec alive for as long as h makes calls.
struct Rig {
    Harness h;
    plat::SimUnit unit;
    Recorder rec;

    Rig() {
        h.plug(&unit);
        h.pc.tap = &rec;
        makelookup();
    }
    uint64_t now() const { return h.pc.clock.now(); }
};

}  // namespace velkor::test

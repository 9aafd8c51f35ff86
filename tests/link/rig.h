// A PC with the simulated unit on its port and a tap that keeps every access.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link.h"
#include "pc.h"
#include "port/sim/simunit.h"
#include "support/harness.h"

namespace velkor::test {

struct Access {
    bool write;
    uint16_t port;
    uint8_t value;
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
    const Access* last_write() const {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->write) return &*it;
        return nullptr;
    }
};

// Runs a test in a directory of its own that holds a VELKOR.CFG for LPT2, so
// the menu starts without the missing-file message.
class CfgDir {
public:
    CfgDir() {
        char tmpl[] = "/tmp/velkor-link-XXXXXX";
        dir_ = mkdtemp(tmpl);
        std::FILE* f = std::fopen((dir_ + "/VELKOR.CFG").c_str(), "w");
        std::fputs("278\n", f);
        std::fclose(f);
        old_ = getcwd(nullptr, 0);
        if (chdir(dir_.c_str()) != 0) std::abort();
    }
    ~CfgDir() {
        if (chdir(old_) != 0) std::abort();
        std::free(old_);
        std::remove((dir_ + "/VELKOR.CFG").c_str());
        rmdir(dir_.c_str());
    }
    CfgDir(const CfgDir&) = delete;
    CfgDir& operator=(const CfgDir&) = delete;

private:
    std::string dir_;
    char* old_ = nullptr;
};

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

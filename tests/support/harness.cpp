#include "support/harness.h"

#include <cstring>

#include "link.h"
#include "platform.h"
#include "screens/screens.h"
#include "settings.h"

namespace velkor::test {

void reset_program_state() {
    dataport = 0x278;
    statusport = 0x279;
    smode = 0;
    trigslope = 1;
    trigpos = 4;
    period = 100;
    voltrange = 2.4f;
    triglevel = 0.0f;
    acqrate = 10000.0f;
    portval = 0;
    unitfault = 0;
    std::memset(lookup, 0, sizeof lookup);
    std::memset(data, 0, sizeof data);
    std::memset(buf, 0, sizeof buf);
}

Harness::Harness() {
    reset_program_state();
    pc.presenter = &keys;
    pc.port = &sim_;
    pc.on_exit = [](int status) { throw ProgramExit{status}; };
    plat::install(&pc);
}

Harness::~Harness() { plat::install(nullptr); }

int Harness::run() { return call([] { velkor::main(); }); }

std::string Harness::line(int r) const {
    std::string s = row(r);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string Harness::screen() const {
    std::string s;
    for (int r = 0; r < plat::TextScreen::rows; ++r) s += line(r) + "\n";
    return s;
}

}  // namespace velkor::test

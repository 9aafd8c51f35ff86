#include "support/harness.h"

#include "platform.h"
#include "support/snapshot.h"

namespace velkor::test {

Harness::Harness() {
    restore_program_state();
    pc.presenter = &keys;
    pc.port = &lpt_;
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

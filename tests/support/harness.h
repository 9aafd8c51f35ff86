// Runs the whole program in-process on a PC of virtual time: a scripted
// keyboard, the screen models, and whatever unit the test plugs in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "headless/headless.h"
#include "pc.h"
#include "port/lpt.h"
#include "port/sim/simunit.h"

namespace velkor::test {

struct ProgramExit {
    int status;
};

class Harness {
public:
    // Starts from the program's initial state, as a new process does.
    Harness();
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    plat::Pc pc;
    plat::HeadlessPresenter keys;

    // Plugs a device into the PC's port in place of the simulated unit.
    void plug(plat::PortDevice* device) { lpt_.attach(*device); }
    // Runs velkor's entry until it exits (its status), waits for a key the
    // script does not have (-1), or runs past the presenter's time limit
    // without waiting at all (-2).
    int run();
    // Runs any piece of the program the same way.
    template <typename F>
    int call(F&& f);

    std::string row(int r) const { return pc.text.row(r); }
    // The row without its trailing blanks.
    std::string line(int r) const;
    std::string screen() const;

private:
    // The unit of a run with no --unit, until a test plugs another.
    plat::SimUnit sim_;
    plat::Lpt lpt_{sim_};
};

template <typename F>
int Harness::call(F&& f) {
    try {
        f();
        return 0;
    } catch (const ProgramExit& e) {
        return e.status;
    } catch (const plat::ScriptEnd&) {
        return -1;
    } catch (const plat::TimeLimit&) {
        return -2;
    }
}

}  // namespace velkor::test

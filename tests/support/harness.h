// Runs the whole program in-process on a PC of virtual time: a scripted
// keyboard, the screen models, and whatever unit the test plugs in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "headless/headless.h"
#include "pc.h"
#include "port/lpt.h"
#include "port/sim/simunit.h"
#include "services/run/run.h"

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
    // The run on it: its report, outputs and status line (run() runs the program).
    plat::Run session;
    plat::HeadlessPresenter keys;

    // Plugs a device into the PC's port in place of the simulated unit. A
    // simulated unit's referee is watched from then on.
    void plug(plat::PortDevice* device);
    // Runs velkor's entry until it exits (its status), waits for a key the
    // script does not have (-1), or runs past the presenter's time limit
    // without waiting at all (-2).
    int run();
    // Runs any piece of the program the same way.
    template <typename F>
    int call(F&& f);
    // Fails the test for every breach of the protocol that a watched unit's
    // referee recorded since the last look (rules a test allowed aside). Each
    // run and call ends with it, and so does the harness.
    void check_protocol();

    std::string row(int r) const { return pc.text.row(r); }
    // The row without its trailing blanks.
    std::string line(int r) const;
    std::string screen() const;

private:
    template <typename F>
    static int invoke(F& f);

    // The unit of a run with no --unit, until a test plugs another.
    plat::SimUnit sim_;
    plat::Lpt lpt_{sim_};
    // Every referee plugged in, with how many of its held breaches were
    // already reported.
    struct Watched {
        std::shared_ptr<plat::Referee> referee;
        uint64_t reported = 0;
    };
    std::vector<Watched> watched_;
};

template <typename F>
int Harness::invoke(F& f) {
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

template <typename F>
int Harness::call(F&& f) {
    int status = invoke(f);
    check_protocol();
    return status;
}

}  // namespace velkor::test

/*
 * Wires the simulated PC, run and port together for one test and turns protocol breaches into test
 * failures. The constructor installs the PC and run globally and the destructor takes them out
 * again, so one Harness must be gone before the next is built.
 */
#include "support/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "formats/table.h"
#include "platform.h"
#include "support/snapshot.h"

namespace velkor::test {
namespace {

// Enough of a breached run to see what went wrong first.
constexpr size_t shown_breaches = 12;

}  // namespace

Harness::Harness() {
    restore_program_state();
    session.presenter = &keys;
    pc.port = &lpt_;
    session.outputs.formats = &plat::linked_formats();
    // The throw unwinds out of the program to invoke(), which returns the status.
    session.on_exit = [](int status) { throw ProgramExit{status}; };
    plat::install(&pc);
    plat::install(&session);
    watched_.push_back({sim_.shared_referee()});
}

Harness::~Harness() {
    check_protocol();
    plat::install(static_cast<plat::Run*>(nullptr));
    plat::install(static_cast<plat::Pc*>(nullptr));
}

void Harness::plug(plat::PortDevice* device) {
    lpt_.attach(*device);
    auto* unit = dynamic_cast<plat::SimUnit*>(device);
    if (!unit) return;
    auto referee = unit->shared_referee();
    bool known = std::any_of(watched_.begin(), watched_.end(), [&](const Watched& w) { return w.referee == referee; });
    // Starting from the current count keeps breaches made before plugging out of the report; a
    // referee already watched keeps its own count.
    if (!known) watched_.push_back({referee, referee->held()});
}

void Harness::check_protocol() {
    for (Watched& w : watched_) {
        const plat::Referee& r = *w.referee;
        const uint64_t held = r.held();
        if (held == w.reported) continue;
        // The held breaches not reported yet: the last (held - reported) of
        // those kept, and any beyond what the referee keeps.
        std::vector<const plat::Breach*> fresh;
        uint64_t skip = w.reported;
        for (const plat::Breach& b : r.breaches()) {
            if (r.allowed(b.rule)) continue;
            if (skip > 0) {
                --skip;
                continue;
            }
            fresh.push_back(&b);
        }
        const uint64_t total = held - w.reported;
        // With 3 reported and 20 held, 17 are fresh: 12 are listed and the last line says 5 more.
        const size_t shown = std::min(fresh.size(), shown_breaches);
        std::ostringstream msg;
        msg << "the program breached the protocol " << total << " time(s):\n";
        for (size_t k = 0; k < shown; ++k)
            msg << "  at " << fresh[k]->t_us << " us (" << plat::rule_name(fresh[k]->rule) << "): " << fresh[k]->reason
                << "\n";
        if (total > shown) msg << "  and " << (total - shown) << " more\n";
        ADD_FAILURE() << msg.str();
        // Without this the next check, at the latest the destructor's, would report the same
        // breaches again.
        w.reported = held;
    }
}

int Harness::run() { return call([] { velkor::main(); }); }

std::string Harness::line(int r) const {
    std::string s = row(r);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string Harness::screen() const {
    std::string s;
    for (int r = 0; r < plat::TextScreen::rows; ++r) s += line(r) + "\n";
    return s;
}

}  // namespace velkor::test

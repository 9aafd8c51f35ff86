/*
 * Copies the raw bytes of a listed set of globals once, during static initialisation, and writes
 * them back on request. The list and the saved bytes share one function-local static and are
 * matched by index.
 */
#include "support/snapshot.h"

#include <cstring>

#include "link.h"
#include "screens.h"
#include "settings.h"

namespace velkor::test {
namespace {

// The name is built from the token and the size from its type, so an array is saved whole but a
// pointer without what it points to. A type added to the list must be trivially copyable.
#define GLOBAL(g) ProgramGlobal{"velkor::" #g, static_cast<void*>(&g), sizeof g}

// Constant-initialised, so this runs after they hold their load values.
struct Snapshot {
    std::vector<ProgramGlobal> globals{
        GLOBAL(dataport), GLOBAL(statusport), GLOBAL(smode),    GLOBAL(trigslope), GLOBAL(trigpos),
        GLOBAL(period),   GLOBAL(voltrange),  GLOBAL(triglevel), GLOBAL(acqrate),  GLOBAL(portval),
        GLOBAL(unitfault), GLOBAL(lookup),    GLOBAL(data),     GLOBAL(buf),
    };
    std::vector<std::vector<unsigned char>> values;

    Snapshot() {
        for (const ProgramGlobal& g : globals) {
            const auto* p = static_cast<const unsigned char*>(g.at);
            values.emplace_back(p, p + g.size);
        }
    }
};

#undef GLOBAL

Snapshot& snapshot() {
    static Snapshot s;
    return s;
}

// Taken before main, whatever a test does first.
const bool taken = (snapshot(), true);

}  // namespace

const std::vector<ProgramGlobal>& program_globals() { return snapshot().globals; }

void restore_program_state() {
    (void)taken;
    Snapshot& s = snapshot();
    for (size_t i = 0; i < s.globals.size(); ++i) std::memcpy(s.globals[i].at, s.values[i].data(), s.globals[i].size);
}

}  // namespace velkor::test

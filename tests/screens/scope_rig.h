// The oscilloscope and voltmeter screens run against the simulated unit, with
// a tap that lets a test act at a given exchange (turn the range switch, pull
// the cable, press a key) the way a person at the bench would.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "link.h"
#include "pc.h"
#include "port/protocol.h"
#include "port/tap.h"
#include "platform.h"
#include "port/sim/simunit.h"
#include "screens.h"
#include "settings.h"
#include "support/harness.h"
#include "support/simunit_access.h"

namespace velkor::test {

// Counts the exchanges the program opens and runs an action on the n-th of a
// kind, right as it opens (before the unit sees it).
class Exchanges : public plat::PortTap {
public:
    static constexpr uint8_t arm = plat::wire::pattern::arm;          // one a capture
    static constexpr uint8_t query = plat::wire::pattern::attention;  // the pulse of a range query

    void at(uint8_t kind, int n, std::function<void()> action) { actions_[{kind, n}] = std::move(action); }
    int count(uint8_t kind) const {
        auto it = counts_.find(kind);
        return it == counts_.end() ? 0 : it->second;
    }

    void read(uint16_t, uint8_t, uint64_t) override {}
    void write(uint16_t, uint8_t value, uint64_t) override {
        if (value != arm && value != query) return;
        int n = ++counts_[value];
        auto it = actions_.find({value, n});
        if (it != actions_.end()) it->second();
    }

private:
    std::map<uint8_t, int> counts_;
    std::map<std::pair<uint8_t, int>, std::function<void()>> actions_;
};

struct ScreenRig {
    Harness h;
    plat::SimUnit unit;
    Exchanges ex;

    ScreenRig() {
        h.plug(&unit);
        h.pc.tap = &ex;
        makelookup();
    }
    // A key pressed as the n-th capture starts: a trigger search sees it,
    // a free-running capture leaves it to the end of the pass.
    void key_during_pass(int n, uint16_t word = 0x3920) {
        ex.at(Exchanges::arm, n, [this, word] { h.pc.keys.push(word); });
    }
    // A key pressed after the n-th capture (n >= 2: during that pass's range query).
    void key_after_pass(int n, uint16_t word = 0x3920) {
        ex.at(Exchanges::query, n, [this, word] { h.pc.keys.push(word); });
    }
    int16_t run_scope() {
        int16_t r = -99;
        h.call([&] { r = scope(); });
        return r;
    }
    const plat::Framebuffer& fb() const { return h.pc.fb; }
};

// The 144 dots of the graticule.
inline std::set<std::pair<int, int>> graticule() {
    std::set<std::pair<int, int>> g;
    for (int x = 0; x < 640; x += 40)
        for (int y = 195; y > 66; y -= 16) g.insert({x, y});
    return g;
}

// Every lit pixel of the plot area and below (rows 66 to 199).
inline std::set<std::pair<int, int>> plot_pixels(const plat::Framebuffer& fb) {
    std::set<std::pair<int, int>> s;
    for (int y = 66; y < 200; ++y)
        for (int x = 0; x < 640; ++x)
            if (fb.get(x, y)) s.insert({x, y});
    return s;
}

}  // namespace velkor::test

// The whole program against a unit that drives its status lines from the
// fuzz input: the voltmeter, a configuration word and the oscilloscope, in
// whichever mode the first byte picks. Whatever the lines do, every wait
// ends and the run comes back to the menu and exits; a run that spins past
// the harness's time limit is a hang.
#include <cstdint>
#include <vector>

#include "fuzz/target.h"
#include "keyboard/keywords.h"
#include "port/device.h"
#include "support/harness.h"
#include "support/workdir.h"

namespace {

namespace key = velkor::plat::key;

// Status pins from a tape that loops; with no tape, floating inputs.
class Hostile : public velkor::plat::PortDevice {
public:
    explicit Hostile(std::vector<uint8_t> tape) : tape_(std::move(tape)) {}
    void data_pins(uint16_t, uint8_t, uint64_t) override {}
    uint8_t status_pins(uint16_t, uint64_t) override {
        if (tape_.empty()) return velkor::plat::pin::status;
        uint8_t v = tape_[at_];
        at_ = (at_ + 1) % tape_.size();
        return v;
    }
    const char* name() const override { return "hostile unit"; }

private:
    std::vector<uint8_t> tape_;
    size_t at_ = 0;
};

constexpr uint64_t s = 1000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkor::test::WorkDir dir;  // LPT2 in VELKOR.CFG, for this input only
    const uint8_t setup = size ? data[0] : 0;
    Hostile unit(size ? std::vector<uint8_t>(data + 1, data + size) : std::vector<uint8_t>{});

    velkor::test::Harness h;
    h.plug(&unit);
    h.keys.set_time_limit(600 * s);
    // Mode (F2), slope (F4) and position (F5) from the first byte.
    for (int n = 0; n < (setup & 3) % 3; ++n) h.keys.add(key::F2);
    if (setup & 4) h.keys.add(key::F4);
    for (int n = 0; n < (setup >> 3) % 8; ++n) h.keys.add(key::F5);
    h.keys.add(key::F6);
    h.keys.add_text("60");
    h.keys.add(key::Enter);
    const uint16_t space = key::ascii(' ').value();
    // Each screen for half a second of the PC's time.
    h.keys.add(space, 1 * s);  // a "press any key", if the word went unanswered
    h.keys.add(key::F1, 2 * s);
    h.keys.add(key::Esc, 2 * s + s / 2);
    h.keys.add(space, 3 * s);
    h.keys.add(key::F7, 4 * s);
    h.keys.add(space, 4 * s + s / 2);  // ends the scope, or answers its message
    h.keys.add(space, 5 * s);
    h.keys.add(key::F10, 6 * s);
    const int end = h.run();
    FUZZ_REQUIRE(end != -2);              // no loop ran on past the limit
    FUZZ_REQUIRE(end == 0 || end == -1);  // it exited, or waited for a key the script ran out of
    FUZZ_REQUIRE(h.pc.clock.now() < 600 * s);
    return 0;
}

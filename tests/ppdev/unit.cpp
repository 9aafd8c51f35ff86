/*
 * Joins the Unit interface to the project's simulator. Pin levels and times pass straight through,
 * the status pins become a register value on the way back, and breaches are read from the
 * simulator's referee.
 */
#include "ppdev/unit.h"

#include "port/lpt.h"
#include "port/sim/signalparse.h"
#include "port/sim/simunit.h"

namespace velkor::ppdev {
namespace {

// The port's base, as the unit is told it.
constexpr uint16_t base = 0x378;

class SimulatedUnit final : public Unit {
public:
    SimulatedUnit(const plat::SignalSpec& s, plat::RangeSwitch r) : unit_(s, r) {}

    void drive(uint8_t pins, uint64_t now) override { unit_.data_pins(base, pins, now); }
    // The PC's port model makes the register of the pins.
    uint8_t status_register(uint64_t now) override {
        return plat::Lpt::status_register(unit_.status_pins(base, now));
    }
    uint64_t words() const override { return unit_.words_received(); }
    int last_word() const override { return unit_.config_word(); }
    uint64_t breaches() const override { return unit_.shared_referee()->count(); }
    std::string last_breach() const override {
        // Empty when no breach is kept, so this may be called at any time.
        const auto& kept = unit_.shared_referee()->breaches();
        return kept.empty() ? std::string() : kept.back().reason;
    }

private:
    plat::SimUnit unit_;
};

}  // namespace

std::unique_ptr<Unit> Unit::make(const std::string& signal, const std::string& range, std::string& error) {
    // The signal is parsed first, so when both texts are bad the error speaks of the signal.
    auto s = plat::parse_signal(signal, error);
    if (!s) return nullptr;
    auto r = plat::parse_range(range, error);
    if (!r) return nullptr;
    return std::make_unique<SimulatedUnit>(*s, *r);
}

}  // namespace velkor::ppdev

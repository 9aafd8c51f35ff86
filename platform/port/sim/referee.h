// The protocol's referee: it watches the wire from the unit's end, every data
// write and every status read, and records each breach of the rules the
// exchanges fix (patterns, pulses, set-up, answer and rest, readiness), with
// its time and one line saying what was wrong. It only records: the unit
// answers as it would anyway, so a run with a breach behaves as before.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "port/protocol.h"

namespace velkor::plat {

// What a breach broke. A test that breaks one on purpose allows it.
enum class Rule {
    Pattern,  // a write outside the protocol's ten patterns
    Pulse,    // an attention, conversion or arm pulse shorter than 100 ms
    Settle,   // the range read or the first configuration bit sooner than 1 ms after the attention pulse
    Request,  // a request that does not belong to the exchange under way
    SetUp,    // a request whose set-up write did not come first
    Answer,   // a release before any read showed the unit's answer
    Rest,     // a request while the unit's answer is still low, or before a read saw it rise
    Ready,    // a capture request before a read showed the unit ready
};
constexpr unsigned rules = unsigned(Rule::Ready) + 1;
const char* rule_name(Rule r);

struct Breach {
    uint64_t t_us;  // platform time of the access
    Rule rule;
    std::string reason;
};

class Referee {
public:
    static constexpr size_t kept = 1000;          // breaches kept in full; the rest are counted

    // The PC latched new levels on the data pins; hs_low is the handshake
    // line as the unit drives it at that moment.
    void write(uint8_t lines, bool hs_low, uint64_t now_us);
    // The PC read the status pins (pin:: levels) the unit drives.
    void read(uint8_t pins, uint64_t now_us);
    // The unit was powered on: whatever exchange was under way is gone. The
    // record stays.
    void power_on() { w_ = Watch{}; }

    const std::vector<Breach>& breaches() const { return kept_; }
    uint64_t count() const { return count_; }
    uint64_t count(Rule r) const { return by_rule_[unsigned(r)]; }
    // Breaches of rules not allowed, kept or not.
    uint64_t held() const;

    // Breaches of an allowed rule are still recorded, but a run is not held
    // to them (a fault test whose unit forces that breach).
    void allow(Rule r) { allowed_ |= 1u << unsigned(r); }
    bool allowed(Rule r) const { return allowed_ & (1u << unsigned(r)); }

    // Told of each breach as it is recorded (the status line, the wire trace).
    std::function<void(const Breach&)> on_breach;

private:
    enum class Exchange { None, Command, Conversion, Capture };
    using Phase = wire::Phase;

    // What the referee follows between accesses.
    struct Watch {
        uint8_t lines = 0xFF;  // as the unit sees them at power-on
        bool in_pulse = false;
        uint8_t pulse_pattern = 0;
        uint64_t pulse_start = 0;
        Exchange exchange = Exchange::None;
        uint64_t opened_at = 0;  // when the pulse that opened it ended
        int requests = 0;        // in this exchange
        Phase phase = Phase::Rest;
        bool answered = false;   // a read showed the line low since the request
        bool rested = true;      // a read showed it high since the release
        bool ready = false;      // capture: a read showed SELECT high since the arm pulse
        bool high_next = false;  // capture: the next request is a high nibble's
    };

    void pulse_ended(uint64_t now);
    void request(uint8_t was, uint8_t lines, bool hs_low, uint64_t now);
    void release(uint8_t lines, uint64_t now);
    // Records the access's first breach only: later ones follow from it.
    void breach(Rule rule, uint64_t now, const char* format, ...) __attribute__((format(printf, 4, 5)));

    Watch w_;
    bool judged_ = false;  // this access already breached
    std::vector<Breach> kept_;
    uint64_t count_ = 0;
    uint64_t by_rule_[rules] = {};
    unsigned allowed_ = 0;
};

}  // namespace velkor::plat

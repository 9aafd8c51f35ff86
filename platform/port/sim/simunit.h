// A model of the acquisition unit on the far end of the cable, seen only
// through the data pins it is given and the status pins it drives. An
// explicit state per exchange, driven by the data pins, by the status reads and
// by the platform clock's time of each access; nothing else.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "port/device.h"
#include "port/protocol.h"
#include "port/sim/referee.h"
#include "port/sim/source.h"
#include "port/sim/waveform.h"

namespace velkor::plat {

// The unit's range switch.
enum class RangeSwitch { V12, V6, V2_4 };
double full_scale(RangeSwitch r);

// Its lines, patterns and handshake are the wire's (port/protocol.h).
class SimUnit : public PortDevice {
public:
    // Attention pulses shorter than this open nothing.
    static constexpr uint64_t min_pulse_us = 90000;
    // Sample period at power-on, before any configuration word.
    static constexpr uint32_t power_on_period_us = 100;

    enum class State {
        Idle,        // power-on, or after a pulse that opened nothing
        Attention,   // D5 held low: timing the pulse
        Command,     // after 0xD0: range code shown, configuration bits taken
        Conversion,  // after 0xC0: one sample held, sent as two nibbles
        Armed,       // after 0xDF: sampling from the pulse's end, waiting to show ready
        Sampling,    // ready shown; answers sample requests as samples fall due
    };

    enum class Stuck { None, Low, High };

    // Faults a test switches on (through SimUnitTestAccess, tests/support/).
    // Cycles and samples count from the opening of the current exchange (the
    // first request is cycle 0, the first sample 0).
    struct Faults {
        int64_t no_answer_from_sample = -1;  // capture: that sample's request and all later go unanswered
        Stuck stuck = Stuck::None;           // handshake line held at one level...
        int64_t stuck_from_cycle = 0;        // ...from this request of the exchange on
        uint32_t answer_delay_us = 2;        // how long each answer and release takes
        bool unplugged = false;              // reads as an empty port, sees no writes
        bool never_ready = false;            // after arming, SELECT never rises
        // A conversion's nibble settles one microsecond after the handshake
        // line falls: the answering read itself still shows the complement.
        bool late_nibble = false;
    };

    SimUnit();
    explicit SimUnit(const SignalSpec& signal, RangeSwitch range = RangeSwitch::V2_4);
    explicit SimUnit(std::shared_ptr<const SignalSource> source, RangeSwitch range = RangeSwitch::V2_4);
    // One unit, one referee.
    SimUnit(const SimUnit&) = delete;
    SimUnit& operator=(const SimUnit&) = delete;

    // Back to the power-on state (signal, range, faults and fed codes are
    // kept, and so is the referee's record).
    void power_on() {
        s_ = Inner{};
        referee_->power_on();
    }

    // Judges every access the unit sees. Shared, so that its record outlives
    // the unit for whoever holds it (a test harness).
    Referee& referee() { return *referee_; }
    std::shared_ptr<Referee> shared_referee() const { return referee_; }

    // The input and the range switch; both may change at any time.
    void set_signal(const SignalSpec& s) { source_ = std::make_shared<Generator>(s); }
    void set_source(std::shared_ptr<const SignalSource> s) { source_ = std::move(s); }
    const SignalSource& source() const { return *source_; }
    void set_range(RangeSwitch r) { range_ = r; }
    RangeSwitch range() const { return range_; }

    // What the unit holds.
    State state() const { return s_.state; }
    int config_word() const { return s_.word; }  // -1 until a whole word arrived
    uint32_t sample_period_us() const { return s_.period_us; }
    uint64_t words_received() const { return s_.words; }
    uint64_t conversions() const { return s_.conversions; }
    uint64_t armed_at_us() const { return s_.armed_at; }
    int64_t samples_requested() const { return s_.next_sample; }  // in the capture under way
    // The code the unit gives for sample n of a capture armed at armed_at_us().
    uint8_t capture_code(int64_t n) const;

    // It is cabled to every port the PC has: it answers wherever the program looks.
    void data_pins(uint16_t base, uint8_t levels, uint64_t now_us) override;
    uint8_t status_pins(uint16_t base, uint64_t now_us) override;
    const char* name() const override { return "simulated unit"; }

private:
    friend class SimUnitTestAccess;

    using Phase = wire::Phase;
    static constexpr uint64_t never = UINT64_MAX;

    // Everything the unit holds between accesses; power-on is a fresh one.
    struct Inner {
        State state = State::Idle;
        State before_pulse = State::Idle;
        uint8_t lines = 0xFF;  // data pins as last seen
        uint8_t pulse_pattern = 0;
        uint64_t pulse_start = 0;

        // Handshake of the current cycle.
        Phase phase = Phase::Rest;
        uint64_t answer_at = never;  // when the line falls after a request
        uint64_t release_at = 0;     // when it rises after a release
        int64_t cycle = -1;          // index of the current request in the exchange
        uint8_t nibble = 0;          // the unit's four data bits, bit 0 on SELECT

        int word = -1;
        uint16_t shift = 0;
        int bits = 0;
        uint64_t words = 0;
        uint32_t period_us = power_on_period_us;

        uint8_t held = 0;  // the conversion's sample
        int nib_index = 0;
        uint64_t conversions = 0;
        uint64_t fed_conversions = 0;

        uint64_t armed_at = 0;
        int64_t next_sample = 0;
        uint8_t sample = 0;

        bool operator==(const Inner&) const = default;
    };

    // Exact A/D codes in place of the signal: sample n of every capture (from
    // its arming) is codes[n % size]; conversion k since feeding is codes[k %
    // size]. An empty list goes back to the signal.
    void feed(std::vector<uint8_t> codes);

    uint8_t code_at(uint64_t t_us, uint64_t index) const;
    void open_exchange(uint64_t now);
    void request(uint8_t lines, uint64_t now);
    void release(uint64_t now);
    bool hs_low(uint64_t now) const;
    uint8_t range_nibble() const;
    void enter(State s);

    std::shared_ptr<const SignalSource> source_;
    RangeSwitch range_ = RangeSwitch::V2_4;
    std::vector<uint8_t> feed_;
    Faults faults_;
    Inner s_;
    std::shared_ptr<Referee> referee_ = std::make_shared<Referee>();
};

}  // namespace velkor::plat

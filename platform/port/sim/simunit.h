// A model of the acquisition unit on the far end of the cable, seen only
// through the data lines it is given and the status lines it drives. An
// explicit state per exchange, driven by the writes, by the status reads and by
// the platform clock's time of each access; nothing else. It answers at
// whatever port address the program uses.
#pragma once

#include <cstdint>
#include <vector>

#include "port/portbackend.h"
#include "port/sim/waveform.h"

namespace velkor::plat {

// The unit's range switch.
enum class RangeSwitch { V12, V6, V2_4 };
double full_scale(RangeSwitch r);

class SimUnit : public PortBackend {
public:
    // Data lines as the unit reads them (written by the PC).
    static constexpr uint8_t D7_REQ_N = 0x80;  // request, active low
    static constexpr uint8_t D5_ATN_N = 0x20;  // attention, active low
    static constexpr uint8_t D4_CFGBIT = 0x10; // configuration bit, active high
    static constexpr uint8_t D3_LOWNIB = 0x08; // capture: 1 asks the low nibble, 0 the high

    // Status lines as the port delivers them to the PC.
    static constexpr uint8_t S_FLOAT = 0x07;     // bits 0..2: no pins, read 1
    static constexpr uint8_t S3_HS_N = 0x08;     // ERROR, handshake: 0 = answering
    static constexpr uint8_t S4_NIB0 = 0x10;     // SELECT: nibble bit 0 (range 0x10, ready)
    static constexpr uint8_t S5_NIB1 = 0x20;     // PAPER END: nibble bit 1 (range 0x20)
    static constexpr uint8_t S6_NIB3 = 0x40;     // ACK: nibble bit 3
    static constexpr uint8_t S7_NIB2_N = 0x80;   // BUSY: nibble bit 2, inverted by the port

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

    // Faults a test switches on. Cycles and samples count from the opening of
    // the current exchange (the first request is cycle 0, the first sample 0).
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

    // Back to the power-on state (signal, range and faults are kept).
    void power_on();

    // The input and the range switch; both may change at any time.
    void set_signal(const SignalSpec& s) { signal_ = s; }
    const SignalSpec& signal() const { return signal_; }
    void set_range(RangeSwitch r) { range_ = r; }
    RangeSwitch range() const { return range_; }

    // Exact A/D codes in place of the signal: sample n of every capture (from
    // its arming) is codes[n % size]; conversion k since feeding is codes[k %
    // size]. An empty list goes back to the signal.
    void feed(std::vector<uint8_t> codes);

    Faults faults;

    // What the unit holds.
    State state() const { return state_; }
    int config_word() const { return word_; }  // -1 until a whole word arrived
    uint32_t sample_period_us() const { return period_us_; }
    uint64_t words_received() const { return words_; }
    uint64_t conversions() const { return conversions_; }
    uint64_t armed_at_us() const { return armed_at_; }
    int64_t samples_requested() const { return next_sample_; }  // in the capture under way
    // The code the unit gives for sample n of a capture armed at armed_at_us().
    uint8_t capture_code(int64_t n) const;

    uint8_t read(uint16_t port, uint64_t now_us) override;
    void write(uint16_t port, uint8_t value, uint64_t now_us) override;
    const char* name() const override { return "simulated unit"; }

private:
    enum class Phase { Rest, Requested, Released };
    static constexpr uint64_t never = UINT64_MAX;

    uint8_t code_at(uint64_t t_us, uint64_t index) const;
    void open_exchange(uint64_t now);
    void request(uint8_t lines, uint64_t now);
    void release(uint64_t now);
    bool hs_low(uint64_t now) const;
    uint8_t range_nibble() const;
    void enter(State s);

    SignalSpec signal_;
    RangeSwitch range_ = RangeSwitch::V2_4;
    std::vector<uint8_t> feed_;

    State state_ = State::Idle;
    State before_pulse_ = State::Idle;
    uint8_t lines_ = 0xFF;
    uint8_t pulse_pattern_ = 0;
    uint64_t pulse_start_ = 0;

    // Handshake of the current cycle.
    Phase phase_ = Phase::Rest;
    uint64_t answer_at_ = never;   // when the line falls after a request
    uint64_t release_at_ = 0;      // when it rises after a release
    int64_t cycle_ = -1;           // index of the current request in the exchange
    uint8_t nibble_ = 0;           // the unit's four data pins, bit 0 on SELECT

    int word_ = -1;
    uint16_t shift_ = 0;
    int bits_ = 0;
    uint64_t words_ = 0;
    uint32_t period_us_ = power_on_period_us;

    uint8_t held_ = 0;  // the conversion's sample
    int nib_index_ = 0;
    uint64_t conversions_ = 0;
    uint64_t fed_conversions_ = 0;

    uint64_t armed_at_ = 0;
    int64_t next_sample_ = 0;
    uint8_t sample_ = 0;
};

}  // namespace velkor::plat

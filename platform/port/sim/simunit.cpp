#include "port/sim/simunit.h"

#include <algorithm>

namespace velkor::plat {
namespace {

// Where the unit's four data bits land on the status register.
uint8_t pins_of(uint8_t nibble) {
    uint8_t s = 0;
    if (nibble & 1) s |= SimUnit::S4_NIB0;
    if (nibble & 2) s |= SimUnit::S5_NIB1;
    if (!(nibble & 4)) s |= SimUnit::S7_NIB2_N;  // the port inverts BUSY
    if (nibble & 8) s |= SimUnit::S6_NIB3;
    return s;
}

}  // namespace

double full_scale(RangeSwitch r) {
    switch (r) {
    case RangeSwitch::V12: return 12.0;
    case RangeSwitch::V6: return 6.0;
    case RangeSwitch::V2_4: return 2.4;
    }
    return 2.4;
}

SimUnit::SimUnit() = default;

SimUnit::SimUnit(const SignalSpec& signal, RangeSwitch range) : signal_(signal), range_(range) {}

void SimUnit::power_on() {
    state_ = State::Idle;
    before_pulse_ = State::Idle;
    lines_ = 0xFF;
    phase_ = Phase::Rest;
    answer_at_ = never;
    cycle_ = -1;
    nibble_ = 0;
    word_ = -1;
    shift_ = 0;
    bits_ = 0;
    words_ = 0;
    period_us_ = power_on_period_us;
    conversions_ = 0;
    fed_conversions_ = 0;
    armed_at_ = 0;
    next_sample_ = 0;
}

void SimUnit::feed(std::vector<uint8_t> codes) {
    feed_ = std::move(codes);
    fed_conversions_ = 0;
}

uint8_t SimUnit::code_at(uint64_t t_us, uint64_t index) const {
    if (!feed_.empty()) return feed_[index % feed_.size()];
    return adcode(volts_at(signal_, t_us), full_scale(range_));
}

uint8_t SimUnit::capture_code(int64_t n) const {
    return code_at(armed_at_ + uint64_t(n) * period_us_, uint64_t(n));
}

uint8_t SimUnit::range_nibble() const {
    // SELECT and PAPER END carry the range code 0x10 / 0x20 bits.
    switch (range_) {
    case RangeSwitch::V12: return 0x3;
    case RangeSwitch::V6: return 0x1;
    case RangeSwitch::V2_4: return 0x0;
    }
    return 0;
}

void SimUnit::enter(State s) {
    state_ = s;
    phase_ = Phase::Rest;
    answer_at_ = never;
    cycle_ = -1;
}

bool SimUnit::hs_low(uint64_t now) const {
    if (faults.stuck != Stuck::None && cycle_ >= faults.stuck_from_cycle)
        return faults.stuck == Stuck::Low;
    switch (phase_) {
    case Phase::Rest: return false;
    case Phase::Requested: return now >= answer_at_;
    case Phase::Released: return now < release_at_;
    }
    return false;
}

uint8_t SimUnit::read(uint16_t, uint64_t now) {
    if (faults.unplugged) return 0x7F;  // floating inputs, as an empty port
    uint8_t nib = nibble_;
    switch (state_) {
    case State::Command: nib = range_nibble(); break;
    case State::Armed:
        if (!faults.never_ready && now >= armed_at_ + faults.answer_delay_us) {
            state_ = State::Sampling;
            nibble_ = nib = 0x1;  // ready on SELECT
        } else {
            nib = 0;
        }
        break;
    case State::Conversion:
        // The nibble settles a moment after the handshake line falls.
        if (faults.late_nibble && phase_ == Phase::Requested && now == answer_at_) nib = ~nib & 0xF;
        break;
    default: break;
    }
    uint8_t status = S_FLOAT | pins_of(nib);
    if (!hs_low(now)) status |= S3_HS_N;
    return status;
}

void SimUnit::write(uint16_t, uint8_t value, uint64_t now) {
    if (faults.unplugged) return;
    uint8_t was = lines_;
    lines_ = value;
    bool atn_fell = (was & D5_ATN_N) && !(value & D5_ATN_N);
    bool atn_rose = !(was & D5_ATN_N) && (value & D5_ATN_N);

    if (atn_fell) {
        before_pulse_ = state_ == State::Attention ? before_pulse_ : state_;
        state_ = State::Attention;
        pulse_start_ = now;
    }
    if (state_ == State::Attention) {
        if (!(value & D5_ATN_N)) pulse_pattern_ = value;  // the last pattern held low counts
        if (atn_rose) open_exchange(now);
        return;
    }
    if (state_ == State::Idle) return;
    bool req_fell = (was & D7_REQ_N) && !(value & D7_REQ_N);
    bool req_rose = !(was & D7_REQ_N) && (value & D7_REQ_N);
    if (req_fell) request(value, now);
    if (req_rose) release(now);
}

void SimUnit::open_exchange(uint64_t now) {
    if (now - pulse_start_ < min_pulse_us) {
        state_ = before_pulse_;  // a glitch: ignored
        return;
    }
    switch (pulse_pattern_) {
    case 0xD0:
        enter(State::Command);
        bits_ = 0;
        shift_ = 0;
        break;
    case 0xC0:
        enter(State::Conversion);
        held_ = code_at(now, fed_conversions_++);
        ++conversions_;
        nib_index_ = 0;
        break;
    case 0xDF:
        enter(State::Armed);
        armed_at_ = now;
        next_sample_ = 0;
        nibble_ = 0;
        break;
    default: enter(State::Idle); break;
    }
}

void SimUnit::request(uint8_t lines, uint64_t now) {
    ++cycle_;
    phase_ = Phase::Requested;
    answer_at_ = now + faults.answer_delay_us;
    switch (state_) {
    case State::Command:
        // Least significant bit first: each new bit enters at the top.
        shift_ = uint16_t((shift_ >> 1) | ((lines & D4_CFGBIT) ? 0x80 : 0));
        if (++bits_ == 8) {
            word_ = shift_;
            period_us_ = 267u - uint32_t(word_);
            ++words_;
            bits_ = 0;
            shift_ = 0;
        }
        break;
    case State::Conversion:
        nibble_ = nib_index_++ == 0 ? (held_ & 0xF) : (held_ >> 4);
        break;
    case State::Armed:
        // Asked before it showed ready: it is ready now.
        state_ = State::Sampling;
        [[fallthrough]];
    case State::Sampling:
        if (lines & D3_LOWNIB) {
            int64_t n = next_sample_++;
            sample_ = capture_code(n);
            nibble_ = sample_ & 0xF;
            uint64_t due = armed_at_ + uint64_t(n) * period_us_;
            answer_at_ = std::max(answer_at_, due);
            if (faults.no_answer_from_sample >= 0 && n >= faults.no_answer_from_sample)
                answer_at_ = never;
        } else {
            nibble_ = sample_ >> 4;
        }
        break;
    default: break;
    }
}

void SimUnit::release(uint64_t now) {
    if (phase_ != Phase::Requested) return;
    // Released before it answered: the cycle simply ends.
    phase_ = now >= answer_at_ ? Phase::Released : Phase::Rest;
    release_at_ = now + faults.answer_delay_us;
}

}  // namespace velkor::plat

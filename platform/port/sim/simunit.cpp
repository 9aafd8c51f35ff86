#include "port/sim/simunit.h"

#include <algorithm>

namespace velkor::plat {
namespace {

// The status pins that carry the unit's four data bits.
uint8_t pins_of(uint8_t nibble) {
    uint8_t s = 0;
    if (nibble & 1) s |= SimUnit::NIB0;
    if (nibble & 2) s |= SimUnit::NIB1;
    if (nibble & 4) s |= SimUnit::NIB2;
    if (nibble & 8) s |= SimUnit::NIB3;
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

SimUnit::SimUnit() : SimUnit(SignalSpec{}) {}

SimUnit::SimUnit(const SignalSpec& signal, RangeSwitch range)
    : SimUnit(std::make_shared<Generator>(signal), range) {}

SimUnit::SimUnit(std::shared_ptr<const SignalSource> source, RangeSwitch range)
    : source_(std::move(source)), range_(range) {}

void SimUnit::feed(std::vector<uint8_t> codes) {
    feed_ = std::move(codes);
    s_.fed_conversions = 0;
}

uint8_t SimUnit::code_at(uint64_t t_us, uint64_t index) const {
    if (!feed_.empty()) return feed_[index % feed_.size()];
    return adcode(source_->volts(t_us), full_scale(range_));
}

uint8_t SimUnit::capture_code(int64_t n) const {
    return code_at(s_.armed_at + uint64_t(n) * s_.period_us, uint64_t(n));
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
    s_.state = s;
    s_.phase = Phase::Rest;
    s_.answer_at = never;
    s_.cycle = -1;
}

bool SimUnit::hs_low(uint64_t now) const {
    if (faults.stuck != Stuck::None && s_.cycle >= faults.stuck_from_cycle)
        return faults.stuck == Stuck::Low;
    switch (s_.phase) {
    case Phase::Rest: return false;
    case Phase::Requested: return now >= s_.answer_at;
    case Phase::Released: return now < s_.release_at;
    }
    return false;
}

uint8_t SimUnit::status_pins(uint16_t, uint64_t now) {
    if (faults.unplugged) return pin::status;  // floating inputs, as an empty port
    uint8_t nib = s_.nibble;
    switch (s_.state) {
    case State::Command: nib = range_nibble(); break;
    case State::Armed:
        if (!faults.never_ready && now >= s_.armed_at + faults.answer_delay_us) {
            s_.state = State::Sampling;
            s_.nibble = nib = 0x1;  // ready on SELECT
        } else {
            nib = 0;
        }
        break;
    case State::Conversion:
        // The nibble settles a moment after the handshake line falls.
        if (faults.late_nibble && s_.phase == Phase::Requested && now == s_.answer_at) nib = ~nib & 0xF;
        break;
    default: break;
    }
    uint8_t pins = pins_of(nib);
    if (!hs_low(now)) pins |= HS_N;
    referee_->read(pins, now);
    return pins;
}

void SimUnit::data_pins(uint16_t, uint8_t value, uint64_t now) {
    if (faults.unplugged) return;
    referee_->write(value, hs_low(now), now);
    uint8_t was = s_.lines;
    s_.lines = value;
    bool atn_fell = (was & D5_ATN_N) && !(value & D5_ATN_N);
    bool atn_rose = !(was & D5_ATN_N) && (value & D5_ATN_N);

    if (atn_fell) {
        s_.before_pulse = s_.state == State::Attention ? s_.before_pulse : s_.state;
        s_.state = State::Attention;
        s_.pulse_start = now;
    }
    if (s_.state == State::Attention) {
        if (!(value & D5_ATN_N)) s_.pulse_pattern = value;  // the last pattern held low counts
        if (atn_rose) open_exchange(now);
        return;
    }
    if (s_.state == State::Idle) return;
    bool req_fell = (was & D7_REQ_N) && !(value & D7_REQ_N);
    bool req_rose = !(was & D7_REQ_N) && (value & D7_REQ_N);
    if (req_fell) request(value, now);
    if (req_rose) release(now);
}

void SimUnit::open_exchange(uint64_t now) {
    if (now - s_.pulse_start < min_pulse_us) {
        s_.state = s_.before_pulse;  // a glitch: ignored
        return;
    }
    switch (s_.pulse_pattern) {
    case 0xD0:
        enter(State::Command);
        s_.bits = 0;
        s_.shift = 0;
        break;
    case 0xC0:
        enter(State::Conversion);
        s_.held = code_at(now, s_.fed_conversions++);
        ++s_.conversions;
        s_.nib_index = 0;
        break;
    case 0xDF:
        enter(State::Armed);
        s_.armed_at = now;
        s_.next_sample = 0;
        s_.nibble = 0;
        break;
    default: enter(State::Idle); break;
    }
}

void SimUnit::request(uint8_t lines, uint64_t now) {
    ++s_.cycle;
    s_.phase = Phase::Requested;
    s_.answer_at = now + faults.answer_delay_us;
    switch (s_.state) {
    case State::Command:
        // Least significant bit first: each new bit enters at the top.
        s_.shift = uint16_t((s_.shift >> 1) | ((lines & D4_CFGBIT) ? 0x80 : 0));
        if (++s_.bits == 8) {
            s_.word = s_.shift;
            s_.period_us = 267u - uint32_t(s_.word);
            ++s_.words;
            s_.bits = 0;
            s_.shift = 0;
        }
        break;
    case State::Conversion:
        s_.nibble = s_.nib_index++ == 0 ? (s_.held & 0xF) : (s_.held >> 4);
        break;
    case State::Armed:
        // Asked before it showed ready: it is ready now.
        s_.state = State::Sampling;
        [[fallthrough]];
    case State::Sampling:
        if (lines & D3_LOWNIB) {
            int64_t n = s_.next_sample++;
            s_.sample = capture_code(n);
            s_.nibble = s_.sample & 0xF;
            uint64_t due = s_.armed_at + uint64_t(n) * s_.period_us;
            s_.answer_at = std::max(s_.answer_at, due);
            if (faults.no_answer_from_sample >= 0 && n >= faults.no_answer_from_sample)
                s_.answer_at = never;
        } else {
            s_.nibble = s_.sample >> 4;
        }
        break;
    default: break;
    }
}

void SimUnit::release(uint64_t now) {
    if (s_.phase != Phase::Requested) return;
    // Released before it answered: the cycle simply ends.
    s_.phase = now >= s_.answer_at ? Phase::Released : Phase::Rest;
    s_.release_at = now + faults.answer_delay_us;
}

}  // namespace velkor::plat

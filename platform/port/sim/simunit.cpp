/*
 * Plays the unit's side of the wire as a state machine that moves only when the pins are accessed.
 * data_pins times the attention pulse, whose pattern opens an exchange, and then passes request
 * edges to request and release; status_pins puts together the nibble and the handshake line for
 * the time of the read. Answers are not scheduled: request and release store the times at which
 * the line changes, and hs_low compares them with the time asked about. Both accesses are also
 * reported to the referee.
 */
#include "port/sim/simunit.h"

#include <algorithm>

namespace velkor::plat {

namespace pattern = wire::pattern;
using wire::atn_n;
using wire::req_n;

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

// The count restarts so that the next conversion takes codes[0].
void SimUnit::feed(std::vector<uint8_t> codes) {
    feed_ = std::move(codes);
    s_.fed_conversions = 0;
}

uint8_t SimUnit::code_at(uint64_t t_us, uint64_t index) const {
    if (!feed_.empty()) return feed_[index % feed_.size()];
    return adcode(source_->volts(t_us), full_scale(range_));
}

// Uses the time the sample falls due, not the time it was asked for, so a late request does not
// shift the signal. Armed at 5000 with a period of 100, sample 3 is taken at 5300.
uint8_t SimUnit::capture_code(int64_t n) const {
    return code_at(s_.armed_at + uint64_t(n) * s_.period_us, uint64_t(n));
}

uint8_t SimUnit::range_nibble() const {
    // nib0 and nib1 carry the range code's bits 0x10 and 0x20.
    switch (range_) {
    case RangeSwitch::V12: return wire::range_12v >> 4;
    case RangeSwitch::V6: return wire::range_6v >> 4;
    case RangeSwitch::V2_4: return wire::range_2v4 >> 4;
    }
    return 0;
}

// Starts an exchange with the handshake at rest. The cycle is -1 so that the first request, which
// increments it, is cycle 0.
void SimUnit::enter(State s) {
    s_.state = s;
    s_.phase = Phase::Rest;
    s_.answer_at = never;
    s_.cycle = -1;
}

// With a delay of 2, a request at 1000 pulls the line low from 1002, and a release at 1010 lets it
// rise at 1012. A stuck line overrides this from its cycle on; before the first request the cycle
// is -1, so a fault set from cycle 0 does not show yet.
bool SimUnit::hs_low(uint64_t now) const {
    if (faults_.stuck != Stuck::None && s_.cycle >= faults_.stuck_from_cycle)
        return faults_.stuck == Stuck::Low;
    switch (s_.phase) {
    case Phase::Rest: return false;
    case Phase::Requested: return now >= s_.answer_at;
    case Phase::Released: return now < s_.release_at;
    }
    return false;
}

uint8_t SimUnit::status_pins(uint16_t, uint64_t now) {
    if (faults_.unplugged) return pin::status;  // floating inputs, as an empty port
    uint8_t nib = s_.nibble;
    switch (s_.state) {
    case State::Command: nib = range_nibble(); break;
    case State::Armed:
        // The read itself moves the unit on to Sampling: readiness shows at the first read late
        // enough after arming.
        if (!faults_.never_ready && now >= s_.armed_at + faults_.answer_delay_us) {
            s_.state = State::Sampling;
            s_.nibble = nib = 0x1;  // ready on SELECT
        } else {
            nib = 0;
        }
        break;
    case State::Conversion:
        // The nibble settles a moment after the handshake line falls.
        if (faults_.late_nibble && s_.phase == Phase::Requested && now == s_.answer_at) nib = ~nib & 0xF;
        break;
    default: break;
    }
    uint8_t pins = wire::nibble_pins(nib);
    if (!hs_low(now)) pins |= wire::hs_n;
    referee_->read(pins, now);
    return pins;
}

void SimUnit::data_pins(uint16_t, uint8_t value, uint64_t now) {
    if (faults_.unplugged) return;
    // Judged before anything below changes the state, so the referee gets the handshake line as it
    // stood when the write arrived.
    referee_->write(value, hs_low(now), now);
    uint8_t was = s_.lines;
    s_.lines = value;

    if (wire::fell(was, value, atn_n)) {
        // Attention is never stored as the state to return to, or a short pulse would leave the
        // unit stuck in it.
        s_.before_pulse = s_.state == State::Attention ? s_.before_pulse : s_.state;
        s_.state = State::Attention;
        s_.pulse_start = now;
    }
    // While the pulse lasts, and on the write that ends it, request edges are not acted on.
    if (s_.state == State::Attention) {
        if (!(value & atn_n)) s_.pulse_pattern = value;  // the last pattern held low counts
        if (wire::rose(was, value, atn_n)) open_exchange(now);
        return;
    }
    if (s_.state == State::Idle) return;
    if (wire::fell(was, value, req_n)) request(value, now);
    if (wire::rose(was, value, req_n)) release(now);
}

void SimUnit::open_exchange(uint64_t now) {
    // A pulse of 89999 opens nothing, one of 90000 does. The earlier state returns without enter,
    // so its handshake and counters carry on where they were.
    if (now - s_.pulse_start < min_pulse_us) {
        s_.state = s_.before_pulse;  // a glitch: ignored
        return;
    }
    switch (s_.pulse_pattern) {
    case pattern::attention:
        enter(State::Command);
        s_.bits = 0;
        s_.shift = 0;
        break;
    case pattern::conversion:
        enter(State::Conversion);
        // Sampled once, at the pulse's end, so that both nibbles come from the same code.
        s_.held = code_at(now, s_.fed_conversions++);
        ++s_.conversions;
        s_.nib_index = 0;
        break;
    case pattern::arm:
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
    s_.answer_at = now + faults_.answer_delay_us;
    switch (s_.state) {
    case State::Command:
        // Least significant bit first: each new bit enters at the top.
        s_.shift = uint16_t((s_.shift >> 1) | ((lines & wire::cfgbit) ? 0x80 : 0));
        // By the eighth bit the first has moved from 0x80 down to 0x01. Only a whole word changes
        // the sample period; a partial one is dropped when a command exchange opens again.
        if (++s_.bits == 8) {
            s_.word = s_.shift;
            s_.period_us = wire::period_us(s_.word);
            ++s_.words;
            s_.bits = 0;
            s_.shift = 0;
        }
        break;
    case State::Conversion:
        // Low nibble first: a held 0xA7 goes out as 0x7, then 0xA. Further requests repeat the
        // high one.
        s_.nibble = s_.nib_index++ == 0 ? (s_.held & 0xF) : (s_.held >> 4);
        break;
    case State::Armed:
        // Asked before it showed ready: it is ready now.
        s_.state = State::Sampling;
        [[fallthrough]];
    case State::Sampling:
        // Only a low-nibble request takes a new sample; the high-nibble request below reuses it,
        // so the two halves match.
        if (lines & wire::lownib) {
            int64_t n = s_.next_sample++;
            s_.sample = capture_code(n);
            s_.nibble = s_.sample & 0xF;
            uint64_t due = s_.armed_at + uint64_t(n) * s_.period_us;
            // A request ahead of its sample waits for it. With sample 3 due at 5300 and a delay of
            // 2, a request at 5250 is answered at 5300, one at 5310 at 5312.
            s_.answer_at = std::max(s_.answer_at, due);
            if (faults_.no_answer_from_sample >= 0 && n >= faults_.no_answer_from_sample)
                s_.answer_at = never;
        } else {
            s_.nibble = s_.sample >> 4;
        }
        break;
    default: break;
    }
}

void SimUnit::release(uint64_t now) {
    // A rising request line with no request open, as after enter has reset the phase, changes
    // nothing.
    if (s_.phase != Phase::Requested) return;
    // Released before it answered: the cycle simply ends.
    s_.phase = now >= s_.answer_at ? Phase::Released : Phase::Rest;
    s_.release_at = now + faults_.answer_delay_us;
}

}  // namespace velkor::plat

/*
 * Checks the PC's side of the wire protocol as it happens, from each write to the data lines and
 * each read of the status pins. write() finds the edges of D5 and D7 and passes them to
 * pulse_ended, request and release, while read() notes what the PC has seen of the unit's answers.
 * They share the state in w_, which the end of a pulse replaces. Writes and reads must come in the
 * order they took place, since a request is judged by the write and the reads before it.
 */
#include "port/sim/referee.h"

#include <cstdarg>
#include <cstdio>


namespace velkor::plat {
namespace {

using namespace wire;

// Null for a pattern that opens no exchange; pulse_ended then skips the length check.
const char* pulse_name(uint8_t p) {
    switch (p) {
    case pattern::attention: return "attention pulse";
    case pattern::conversion: return "conversion pulse";
    case pattern::arm: return "arm pulse";
    }
    return nullptr;
}

double ms(uint64_t us) { return double(us) / 1000.0; }

}  // namespace

const char* rule_name(Rule r) {
    switch (r) {
    case Rule::Pattern: return "pattern";
    case Rule::Pulse: return "pulse";
    case Rule::Settle: return "settle";
    case Rule::Request: return "request";
    case Rule::SetUp: return "set-up";
    case Rule::Answer: return "answer";
    case Rule::Rest: return "rest";
    case Rule::Ready: return "ready";
    }
    return "?";
}

// Records at most one breach for each access: write() and read() clear judged_, and the first call
// sets it. The order of the checks therefore decides which rule is reported. Text past 159
// characters is cut.
void Referee::breach(Rule rule, uint64_t now, const char* format, ...) {
    if (judged_) return;
    judged_ = true;
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ++count_;
    ++by_rule_[unsigned(rule)];
    Breach b{now, rule, line};
    if (on_breach) on_breach(b);
    // The counts go on after the kept list is full. The callback runs first because the move
    // empties b.
    if (kept_.size() < kept) kept_.push_back(std::move(b));
}

uint64_t Referee::held() const {
    uint64_t n = 0;
    for (unsigned r = 0; r < rules; ++r)
        if (!allowed(Rule(r))) n += by_rule_[r];
    return n;
}

// The order of the blocks matters: pulse_ended clears in_pulse, so one write can both end a pulse
// and make a request. Going from 0xD0 straight to 0x70 raises D5 and drops D7; the new exchange
// gets its first request, which breaks the set-up rule because 0xF0 did not come between. While D5
// stays low, edges of D7 are ignored.
void Referee::write(uint8_t v, bool hs_low, uint64_t now) {
    judged_ = false;
    const uint8_t was = w_.lines;
    w_.lines = v;
    if (fell(was, v, atn_n)) {
        // Whatever was under way ends here; a request left low is no release.
        w_.in_pulse = true;
        w_.pulse_start = now;
    }
    if (w_.in_pulse) {
        if (!(v & atn_n)) w_.pulse_pattern = v;  // the last pattern held low names the pulse
        if (rose(was, v, atn_n)) pulse_ended(now);
    }
    if (!w_.in_pulse) {
        if (fell(was, v, req_n)) request(was, v, hs_low, now);
        else if (rose(was, v, req_n)) release(v, now);
    }
    // Comes last so that a more exact breach wins: 0x71 as a configuration request is reported
    // under Request, not Pattern.
    if (!is_pattern(v)) breach(Rule::Pattern, now, "wrote 0x%02X: not one of the protocol's patterns", v);
}

void Referee::pulse_ended(uint64_t now) {
    w_.in_pulse = false;
    const uint64_t held = now - w_.pulse_start;
    const char* name = pulse_name(w_.pulse_pattern);
    if (name && held < pulse_us)
        breach(Rule::Pulse, now, "%s 0x%02X held %.3f ms: shorter than 100 ms", name, w_.pulse_pattern, ms(held));
    // Starting from a fresh Watch drops the request count, phase and ready flag of the exchange
    // before. The settle time is counted from opened_at, the moment D5 rose.
    Watch fresh;
    fresh.lines = w_.lines;
    fresh.pulse_pattern = w_.pulse_pattern;
    fresh.pulse_start = w_.pulse_start;
    fresh.opened_at = now;
    switch (w_.pulse_pattern) {
    case pattern::attention: fresh.exchange = Exchange::Command; break;
    case pattern::conversion: fresh.exchange = Exchange::Conversion; break;
    case pattern::arm: fresh.exchange = Exchange::Capture; break;
    default: fresh.exchange = Exchange::None; break;
    }
    w_ = fresh;
}

// The phase moves on even when the request is faulty, so later accesses are still followed. Within
// an exchange the first failed check decides the rule; the rest check after the switch is reported
// only if none failed.
void Referee::request(uint8_t was, uint8_t v, bool hs_low, uint64_t now) {
    const int n = ++w_.requests;
    w_.phase = Phase::Requested;
    w_.answered = false;
    switch (w_.exchange) {
    case Exchange::None: breach(Rule::Request, now, "request 0x%02X with no exchange open", v); break;
    case Exchange::Command:
        if (v != pattern::bit1_request && v != pattern::conversion_request)
            breach(Rule::Request, now, "configuration request 0x%02X: not 0x70 or 0x60", v);
        else if (n > 8)
            breach(Rule::Request, now, "configuration request 0x%02X after the word's eight bits", v);
        else if (was != (v | req_n))
            breach(Rule::SetUp, now,
                   "configuration bit request 0x%02X not set up: the write before it was 0x%02X, not 0x%02X", v,
                   was, v | req_n);
        else if (n == 1 && now - w_.opened_at < settle_us)
            breach(Rule::Settle, now, "first configuration bit %.3f ms after the attention pulse: sooner than 1 ms",
                   ms(now - w_.opened_at));
        break;
    case Exchange::Conversion:
        if (v != pattern::conversion_request)
            breach(Rule::Request, now, "conversion request 0x%02X: not 0x60", v);
        else if (n > 2)
            breach(Rule::Request, now, "conversion request after its two nibbles");
        else if (was != pattern::conversion_release)
            breach(Rule::SetUp, now, "conversion request 0x60 not set up: the write before it was 0x%02X, not 0xE0",
                   was);
        break;
    case Exchange::Capture:
        if (v != pattern::low_request && v != pattern::high_request) {
            breach(Rule::Request, now, "capture request 0x%02X: not 0x7F or 0x77", v);
        } else if (!w_.ready) {
            breach(Rule::Ready, now, "capture request 0x%02X before the unit showed ready", v);
        } else if ((v == pattern::high_request) != w_.high_next) {
            breach(Rule::Request, now,
                   v == pattern::high_request ? "capture request 0x77 for a high nibble before its low nibble"
                                              : "capture request 0x7F before the sample's high nibble");
        } else if (was != pattern::capture_release) {
            breach(Rule::SetUp, now, "capture request 0x%02X not set up: the write before it was 0x%02X, not 0xFF",
                   v, was);
        }
        // Set even after a breach, so that one slip is not reported again: after 0x7F twice, the
        // second is a breach, but the 0x77 that follows is in order.
        w_.high_next = v & lownib;  // as the unit takes it: D3 high asks a low nibble
        break;
    }
    // Two ways to miss the rest: the line is still low now, or it may be high again but no read
    // since the release has shown it.
    if (hs_low)
        breach(Rule::Rest, now, "request 0x%02X while the unit's answer is still low (no rest wait)", v);
    else if (!w_.rested)
        breach(Rule::Rest, now, "request 0x%02X with no read of the unit's rest since the release", v);
}

void Referee::release(uint8_t v, uint64_t now) {
    if (w_.phase == Phase::Requested && !w_.answered)
        breach(Rule::Answer, now, "release 0x%02X before a read showed the unit's answer", v);
    w_.phase = Phase::Released;
    // Stays false until a read sees the handshake line high, which the next request depends on.
    w_.rested = false;
}

void Referee::read(uint8_t pins, uint64_t now) {
    judged_ = false;
    if (w_.in_pulse) return;
    const bool hs_high = pins & hs_n;
    // Only a read that shows the line low counts as seeing the answer; that the unit has pulled it
    // low is not enough for release().
    if (w_.phase == Phase::Requested && !hs_high) w_.answered = true;
    if (w_.phase == Phase::Released && hs_high) {
        w_.phase = Phase::Rest;
        w_.rested = true;
    }
    // Latched until the next pulse ends, because the same pin later carries nibble bit 0 and may
    // go low.
    if (w_.exchange == Exchange::Capture && (pins & ready)) w_.ready = true;
    // Before the first bit a read is taken as the range query; later reads are handshake polls and
    // have no settle time. Each early read is a breach of its own.
    if (w_.exchange == Exchange::Command && w_.requests == 0 && now - w_.opened_at < settle_us)
        breach(Rule::Settle, now, "range read %.3f ms after the attention pulse: sooner than 1 ms",
               ms(now - w_.opened_at));
}

}  // namespace velkor::plat

#include "remote/typist.h"

#include <cmath>
#include <cstdio>

#include "keyboard/keywords.h"
#include "pc.h"
#include "services/run/run.h"

namespace velkor::plat {
namespace {

using scpi::Error;
using scpi::Order;
namespace err = scpi::err;

Error failed(int code, std::string why) { return {code, std::move(why)}; }

// A message that waits for a key: said back as the error of the order that
// brought it up.
Error from_message(const std::string& message) {
    bool unit = message.find("Unit not responding") != std::string::npos ||
                message.find("Underrun") != std::string::npos;
    return failed(unit ? err::hardware : err::execution, message);
}

std::string level_text(double v) {
    char b[48];
    std::snprintf(b, sizeof b, "%.7g", v);
    return b;
}

// The menu's "%5.2f" of a level.
std::string shown_level(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%5.2f", v);
    return b;
}

}  // namespace

void Typist::submit(std::shared_ptr<scpi::Job> job) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
}

scpi::MenuSettings Typist::settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}

std::optional<int> Typist::period_sent() const {
    std::lock_guard lock(mutex_);
    return period_sent_;
}

void Typist::observe(const ScreenSeen& s) {
    if (s.kind == ScreenSeen::Kind::PeriodPrompt) period_prompt_seen_ = true;
    if (!s.menu || s.kind != ScreenSeen::Kind::Menu) return;
    scpi::MenuSettings now = *s.menu;
    // The menu shows two decimals: a level typed here that it shows so is
    // kept whole; any other was typed by a person, and the menu is all we know.
    if (typed_level_ && shown_level(*typed_level_) == shown_level(now.level)) now.level = *typed_level_;
    else typed_level_.reset();
    std::lock_guard lock(mutex_);
    settings_ = now;
    // F6 sends the word for the period in force when its line is read.
    if (period_prompt_seen_) period_sent_ = now.period_us;
    period_prompt_seen_ = false;
}

bool Typist::next_job() {
    std::lock_guard lock(mutex_);
    while (!queue_.empty()) {
        std::shared_ptr<scpi::Job> j = std::move(queue_.front());
        queue_.pop_front();
        if (j->abandoned.load(std::memory_order_acquire)) continue;
        job_ = std::move(j);
        return true;
    }
    return false;
}

void Typist::begin(const Order& o) {
    phase_ = Phase::Start;
    typing_.clear();
    presses_ = 0;
    caused_ = false;
    leave_after_ = false;
    only_if_differs_ = false;
    orders_.insert(orders_.begin(), o);
}

std::optional<uint16_t> Typist::offer(const Pc& pc, const Run& run, bool key_waiting) {
    ScreenSeen s = read_screen(pc.text, run.status.screen);
    observe(s);
    if (key_waiting) return std::nullopt;
    if (!job_) {
        if (!next_job()) return std::nullopt;
        orders_.clear();
        if (job_->order.kind == Order::Kind::Reset) {
            // A fresh start's settings, each as its own key would set it.
            orders_ = {{Order::Kind::Mode, 0}, {Order::Kind::Level, 0}, {Order::Kind::Slope, 1},
                       {Order::Kind::Position, 4}, {Order::Kind::Period, 100}};
            begin(orders_.front());
            orders_.erase(orders_.begin() + 1);
            only_if_differs_ = false;
        } else {
            begin(job_->order);
        }
        value_ = 0;
        losses0_ = run.report.losses().size();
    }
    // A client that stopped waiting: its order is dropped, but never half
    // typed at a prompt.
    if (job_->abandoned.load(std::memory_order_acquire) && typing_.empty() && phase_ != Phase::Prompt) {
        job_.reset();
        return std::nullopt;
    }
    for (;;) {
        Step st = step(s);
        if (st.key) return st.key;
        if (!st.done) return std::nullopt;
        if (st.error.code != err::none) {
            finish(st.error);
            return std::nullopt;
        }
        orders_.erase(orders_.begin());
        if (orders_.empty()) {
            // What the order brought about that the run lost (a frame not
            // saved, a recording that could not be read) is its error too.
            const auto& losses = run.report.losses();
            finish(losses.size() > losses0_ ? failed(err::execution, losses.back()) : Error{});
            return std::nullopt;
        }
        Order next = orders_.front();
        orders_.erase(orders_.begin());
        begin(next);
        only_if_differs_ = job_->order.kind == Order::Kind::Reset;
    }
}

void Typist::finish(Error e) {
    job_->error = std::move(e);
    job_->value = value_;
    job_->done.store(true, std::memory_order_release);
    job_.reset();
    orders_.clear();
    if (wake_) wake_();
}

Typist::Step Typist::to_menu(const ScreenSeen& s) {
    using K = ScreenSeen::Kind;
    switch (s.kind) {
    case K::Menu: return {.done = true};
    case K::Dvm:
    case K::Scope:
    case K::Info: return {.key = key::Esc};
    case K::Message:
        if (caused_) return {.done = true, .error = from_message(s.message)};
        return {.key = key::Esc};  // someone else's message, read: on to the menu
    case K::LevelPrompt:
    case K::PeriodPrompt:
        return {.done = true, .error = failed(err::execution, "someone is typing at the menu's prompt")};
    case K::PortPrompt:
        return {.done = true, .error = failed(err::execution, "the menu asks for the port (F8)")};
    case K::Other: break;
    }
    return {.done = true, .error = failed(err::execution, "the program shows no screen the server knows")};
}

Typist::Step Typist::press_until(uint16_t key, int have, int want, int most) {
    if (have == want) return {.done = true};
    if (presses_ >= most)
        return {.done = true, .error = failed(err::execution, "the menu did not take the key")};
    ++presses_;
    caused_ = true;
    return {.key = key};
}

Typist::Step Typist::type_number(const ScreenSeen& s, uint16_t key, ScreenSeen::Kind prompt, const std::string& text) {
    switch (phase_) {
    case Phase::Start: {
        Step m = to_menu(s);
        if (!m.done || m.error.code != err::none) return m;
        phase_ = Phase::Prompt;
        caused_ = true;
        for (char c : text) typing_.push_back(*key::ascii(uint8_t(c)));
        typing_.push_back(key::Enter);
        return {.key = key};
    }
    case Phase::Prompt:
        if (s.kind != prompt) return {.done = true, .error = failed(err::execution, "the menu's prompt did not come")};
        {
            uint16_t k = typing_.front();
            typing_.pop_front();
            if (typing_.empty()) phase_ = Phase::Check;
            return {.key = k};
        }
    default:
        if (s.kind == ScreenSeen::Kind::Message) return {.done = true, .error = from_message(s.message)};
        if (s.kind != ScreenSeen::Kind::Menu)
            return {.done = true, .error = failed(err::execution, "the menu did not come back")};
        return {.done = true};
    }
}

Typist::Step Typist::digitize(const ScreenSeen& s) {
    using K = ScreenSeen::Kind;
    const scpi::MenuSettings mode = settings();
    bool single = mode.mode == 1;
    uint64_t seq = board_.latest()->counts.passes;
    switch (phase_) {
    case Phase::Start:
        if (s.kind == K::Scope && !single) {  // running: the next trace will do
            seq0_ = seq;
            phase_ = Phase::WaitTrace;
            return {};
        }
        {
            Step m = to_menu(s);
            if (!m.done || m.error.code != err::none) return m;
        }
        seq0_ = seq;
        phase_ = Phase::WaitTrace;
        caused_ = true;
        return {.key = key::F7};
    case Phase::WaitTrace:
        if (s.kind == K::Message) return {.done = true, .error = from_message(s.message)};
        if (s.kind != K::Scope) return {.done = true, .error = failed(err::execution, "the scope closed before a trace")};
        if (seq <= seq0_) return {};
        if (single) return {.done = true};  // the trace stays on view, as SINGLE leaves it
        phase_ = Phase::Leave;
        return {.key = key::Esc};
    default:
        return {.done = true};
    }
}

Typist::Step Typist::read(const ScreenSeen& s) {
    using K = ScreenSeen::Kind;
    const ReadingSeen r = board_.latest()->dvm;
    switch (phase_) {
    case Phase::Start:
        if (s.kind == K::Dvm) {  // someone's voltmeter: its next reading
            seq0_ = r.readings;
            phase_ = Phase::WaitReading;
            return {};
        }
        {
            Step m = to_menu(s);
            if (!m.done || m.error.code != err::none) return m;
        }
        seq0_ = r.readings;
        phase_ = Phase::WaitReading;
        caused_ = true;
        leave_after_ = true;
        return {.key = key::F1};
    case Phase::WaitReading:
        if (s.kind == K::Message) return {.done = true, .error = from_message(s.message)};
        if (s.kind != K::Dvm)
            return {.done = true, .error = failed(err::execution, "the voltmeter closed before a reading")};
        if (r.readings <= seq0_) return {};
        value_ = r.volts;
        if (!leave_after_) return {.done = true};
        phase_ = Phase::Leave;
        return {.key = key::Esc};
    default:
        return {.done = true};
    }
}

Typist::Step Typist::step(const ScreenSeen& s) {
    const Order& o = orders_.front();
    using K = Order::Kind;
    auto at_menu = [&](auto then) -> Step {
        Step m = to_menu(s);
        if (!m.done || m.error.code != err::none) return m;
        return then(*s.menu);
    };
    switch (o.kind) {
    case K::Mode:
        return at_menu([&](const scpi::MenuSettings& m) { return press_until(key::F2, m.mode, int(o.number), 3); });
    case K::Slope:
        return at_menu(
            [&](const scpi::MenuSettings& m) { return press_until(key::F4, m.rising, o.number != 0, 2); });
    case K::Position:
        return at_menu(
            [&](const scpi::MenuSettings& m) { return press_until(key::F5, m.position, int(o.number), 8); });
    case K::Level: {
        if (phase_ == Phase::Start) typed_level_ = o.number;
        return type_number(s, key::F3, ScreenSeen::Kind::LevelPrompt, level_text(o.number));
    }
    case K::Period:
        if (phase_ == Phase::Start && only_if_differs_ && s.kind == ScreenSeen::Kind::Menu &&
            s.menu->period_us == int(o.number))
            return {.done = true};
        return type_number(s, key::F6, ScreenSeen::Kind::PeriodPrompt, std::to_string(int(o.number)));
    case K::Digitize: return digitize(s);
    case K::Read: return read(s);
    case K::Run:
        if (s.kind == ScreenSeen::Kind::Scope && (phase_ == Phase::WaitTrace || settings().mode != 1))
            return {.done = true};
        if (phase_ == Phase::WaitTrace) {
            if (s.kind == ScreenSeen::Kind::Message) return {.done = true, .error = from_message(s.message)};
            return {.done = true, .error = failed(err::execution, "the scope did not open")};
        }
        {
            Step m = to_menu(s);
            if (!m.done || m.error.code != err::none) return m;
        }
        phase_ = Phase::WaitTrace;
        caused_ = true;
        return {.key = key::F7};
    case K::Stop:
        if (s.kind == ScreenSeen::Kind::Scope && phase_ == Phase::Start) {
            phase_ = Phase::Leave;
            return {.key = key::Esc};
        }
        return {.done = true};
    case K::Reset: break;
    }
    return {.done = true};
}

}  // namespace velkor::plat

/*
 * Runs one client's dialogue as a state machine driven by two calls: received cuts bytes into in_,
 * and work takes one line at a time, runs its commands and moves the joined replies to output_. An
 * order to the run becomes job_, and while it is pending work returns without touching the next
 * command, so commands take effect in the order sent. Queries read the latest snapshot, except new
 * voltmeter readings, which are orders with an answer.
 */
#include "remote/scpisession.h"

#include <cstdio>

#include "remote/scpireply.h"

namespace velkor::plat::scpi {
namespace {

// Commands the run must carry out; nullopt leaves the command to the session itself. READ? is
// absent because run starts it before asking here.
std::optional<Order::Kind> order_of(Cmd id) {
    switch (id) {
    case Cmd::AcqMode: return Order::Kind::Mode;
    case Cmd::AcqPeriod: return Order::Kind::Period;
    case Cmd::TrigLevel: return Order::Kind::Level;
    case Cmd::TrigSlope: return Order::Kind::Slope;
    case Cmd::TrigPosition: return Order::Kind::Position;
    case Cmd::Rst: return Order::Kind::Reset;
    case Cmd::Digitize: return Order::Kind::Digitize;
    case Cmd::Run: return Order::Kind::Run;
    case Cmd::Stop: return Order::Kind::Stop;
    default: return std::nullopt;
    }
}

}  // namespace

std::string identity() { return std::string("MORLESK,VELKOR,0,") + VELKOR_VERSION; }

void Session::received(std::string_view bytes) {
    while (!bytes.empty()) {
        size_t nl = bytes.find('\n');
        if (dropping_) {
            if (nl == std::string_view::npos) return;
            dropping_ = false;
            bytes.remove_prefix(nl + 1);
            continue;
        }
        std::string_view part = bytes.substr(0, nl == std::string_view::npos ? bytes.size() : nl + 1);
        bytes.remove_prefix(part.size());
        // Only the line not yet ended counts against the bound: whole lines
        // wait their turn (and the server stops reading meanwhile).
        size_t open = in_.size() - (in_.rfind('\n') == std::string::npos ? 0 : in_.rfind('\n') + 1);
        bool ends = part.back() == '\n';
        // The newline is not counted: 65535 bytes and a newline pass, 65536 do not. This keeps an
        // unfinished line below max_line, so it can never make wants_input false by itself.
        if (open + part.size() - (ends ? 1 : 0) >= max_line) {
            // Only the unfinished line goes; whole lines before it stay. If this part already held
            // the newline, there is no tail left to drop.
            in_.resize(in_.size() - open);
            status_.push({err::too_much_data, "a line of " + std::to_string(max_line) + " bytes or more"});
            dropping_ = !ends;
            continue;
        }
        in_ += part;
    }
}

bool Session::next_line() {
    size_t nl = in_.find('\n');
    if (nl == std::string::npos) return false;
    std::string_view line(in_.data(), nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // line points into in_, so it is parsed before the erase.
    Parsed p = parse_line(line);
    in_.erase(0, nl + 1);
    todo_.assign(p.commands.begin(), p.commands.end());
    line_error_ = std::move(p.error);
    reply_.clear();
    replied_ = false;
    line_open_ = true;
    return true;
}

void Session::finish_line() {
    if (line_error_.code != err::none) status_.push(std::move(line_error_));
    line_error_ = {};
    if (replied_) output_ += reply_ + "\n";
    reply_.clear();
    replied_ = false;
    line_open_ = false;
}

void Session::work(uint64_t now_ms) {
    for (;;) {
        if (job_) {
            // Tested before the deadline, so an order that finished late still counts if it is
            // seen here first. The acquire keeps the reads of error and value after this load.
            if (job_->done.load(std::memory_order_acquire)) {
                order_done();
            } else if (now_ms >= job_due_ms_) {
                job_->abandoned.store(true, std::memory_order_release);
                job_.reset();
                status_.push({err::execution, "the program did not take the order within " +
                                                  std::to_string(order_bound_ms / 1000) + " s"});
                // A query keeps its place in the reply even when it fails: 9.91E+37 stands there.
                if (job_command_.id == Cmd::Read || job_command_.id == Cmd::MeasVoltDc) answer_number(std::nullopt);
            } else {
                return;
            }
        }
        if (!todo_.empty()) {
            Command c = todo_.front();
            todo_.pop_front();
            run(c, now_ms);
            continue;
        }
        // Reached when the line's last command is done, so the parse error enters the queue after
        // the errors of the commands before it.
        if (line_open_) finish_line();
        if (overflowed() || !next_line()) return;
    }
}

void Session::abandon() {
    if (job_) job_->abandoned.store(true, std::memory_order_release);
    job_.reset();
}

void Session::answer(std::string_view text) {
    // replied_, not an empty reply_, decides the separator, since an answer may be empty text: the
    // ASCii data without a trace.
    if (replied_) reply_ += ';';
    reply_ += text;
    replied_ = true;
}

void Session::answer_number(std::optional<double> v) { answer(number_text(v)); }

void Session::order_done() {
    // Moving job_ out leaves it null, which lets work go on to the next command.
    std::shared_ptr<Job> job = std::move(job_);
    if (job->error.code != err::none) status_.push(job->error);
    if (job_command_.id == Cmd::Read || job_command_.id == Cmd::MeasVoltDc) {
        answer_number(job->error.code == err::none ? std::optional<double>(job->value) : std::nullopt);
    }
}

// Called only with no job under way, as it overwrites job_. A query for a bound, such as TRIG:POS?
// MAX, needs no order and goes to query.
void Session::run(const Command& c, uint64_t now_ms) {
    if (c.query && (c.id == Cmd::Read || c.id == Cmd::MeasVoltDc) && !c.bound) {
        // A new reading, from the voltmeter's screen.
        job_ = instrument_.start({Order::Kind::Read});
        job_command_ = c;
        job_due_ms_ = now_ms + order_bound_ms;
        return;
    }
    if (c.query) {
        query(c);
        return;
    }
    if (auto kind = order_of(c.id)) {
        Order o{*kind, c.number};
        if (*kind == Order::Kind::Mode || *kind == Order::Kind::Slope) o.number = c.choice;
        // POSitive is word 0 but rising is 1, so the index is turned round: POS gives 1, NEG gives
        // 0.
        if (*kind == Order::Kind::Slope) o.number = c.choice == 0 ? 1 : 0;
        if (*kind == Order::Kind::Reset) wave_format_ = 0;
        job_ = instrument_.start(o);
        job_command_ = c;
        job_due_ms_ = now_ms + order_bound_ms;
        return;
    }
    switch (c.id) {
    case Cmd::Cls: status_.clear(); break;
    case Cmd::Ese: status_.ese = int(c.number); break;
    // MSS sums up the other bits and cannot enable itself: *SRE 255 is kept as 191.
    case Cmd::Sre: status_.sre = int(c.number) & ~stb::mss; break;
    case Cmd::Opc: status_.operation_complete(); break;  // every command before it is done
    case Cmd::Wai: break;                                // so is every command before it
    case Cmd::WavFormat: wave_format_ = c.choice; break;
    default: break;
    }
}

void Session::query(const Command& c) {
    if (c.bound) {
        answer_number(c.number);
        return;
    }
    // One snapshot serves the whole query; run and t refer into seen, which must outlive them.
    Seen seen = instrument_.seen();
    const RunSnapshot& run = *seen.run;
    const TraceSeen* t = run.trace.get();
    // Queues the error as it tests, so a query calls it just once.
    auto no_trace = [&] {
        if (!t) status_.push({err::stale_data, "no trace yet: DIGitize first"});
        return !t;
    };
    auto from_trace = [&](auto field) {
        answer_number(no_trace() ? std::nullopt : std::optional<double>(field(t->measured)));
    };
    switch (c.id) {
    case Cmd::Idn: answer(identity()); break;
    case Cmd::Ese: answer(std::to_string(status_.ese)); break;
    case Cmd::Esr: answer(std::to_string(status_.esr_read())); break;
    case Cmd::Sre: answer(std::to_string(status_.sre)); break;
    // output_ holds finished lines only, so replies earlier on this same line do not set MAV.
    case Cmd::Stb: answer(std::to_string(status_.stb(!output_.empty()))); break;
    case Cmd::Opc: answer("1"); break;
    case Cmd::Tst: answer("0"); break;
    case Cmd::SysErr: answer(error_reply(status_.pop())); break;
    case Cmd::SysErrCount: answer(std::to_string(status_.count())); break;
    case Cmd::SysVersion: answer("1999.0"); break;
    case Cmd::AcqMode: answer(seen.settings.mode == 0 ? "CONT" : seen.settings.mode == 1 ? "SING" : "NORM"); break;
    case Cmd::AcqPeriod: answer_number(seen.period_sent_us.value_or(seen.settings.period_us)); break;
    case Cmd::TrigLevel: answer_number(seen.settings.level); break;
    case Cmd::TrigSlope: answer(seen.settings.rising ? "POS" : "NEG"); break;
    case Cmd::TrigPosition: answer_number(seen.settings.position); break;
    case Cmd::WavFormat: answer(wave_format_ == 0 ? "BYTE" : "ASC"); break;
    case Cmd::WavData:
        // #10 is an empty block: one digit of length, and the length is 0.
        if (no_trace()) answer(wave_format_ == 0 ? "#10" : "");
        else answer(wave_format_ == 0 ? byte_block(*t) : ascii_volts(*t));
        break;
    case Cmd::WavPreamble:
        if (no_trace()) answer(preamble(TraceSeen{}, wave_format_));
        else answer(preamble(*t, wave_format_));
        break;
    case Cmd::MeasFreq:
        if (no_trace()) answer_number(std::nullopt);
        else answer_number(t->measured.freq_hz);
        break;
    case Cmd::MeasVpp: from_trace([](const Measurements& m) { return m.vpp_v; }); break;
    case Cmd::MeasVrms: from_trace([](const Measurements& m) { return m.rms_v; }); break;
    case Cmd::MeasVavg: from_trace([](const Measurements& m) { return m.mean_v; }); break;
    case Cmd::MeasVmax: from_trace([](const Measurements& m) { return m.max_v; }); break;
    case Cmd::MeasVmin: from_trace([](const Measurements& m) { return m.min_v; }); break;
    case Cmd::Fetch:
        // Gives the last reading in the snapshot; unlike READ? it starts no order.
        if (!run.dvm.any) status_.push({err::stale_data, "no reading yet: READ? takes one"});
        answer_number(run.dvm.any ? std::optional<double>(run.dvm.volts) : std::nullopt);
        break;
    case Cmd::Range:
        if (run.settings.range_v == 0) status_.push({err::stale_data, "the unit has not been asked for its range yet"});
        answer_number(run.settings.range_v ? std::optional<double>(run.settings.range_v) : std::nullopt);
        break;
    default: break;
    }
}

}  // namespace velkor::plat::scpi

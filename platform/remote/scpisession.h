// One client: its input cut into lines (a line over the bound is dropped
// with -223), the commands of a line carried out in order (an order to the
// run is waited for, up to its bound, before the next command), the replies
// of a line joined by ';', its error queue and status bytes. Nothing here
// touches a socket or waits.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "remote/scpiparse.h"
#include "remote/scpistatus.h"
#include "remote/scpiview.h"

namespace velkor::plat::scpi {

// MORLESK,VELKOR,0,<version>
std::string identity();

class Session {
public:
    static constexpr size_t max_line = 64 * 1024;
    static constexpr size_t max_output = 1024 * 1024;
    // How long an order may take: a trace in NORM waits for its trigger, a
    // reading takes a range query and a conversion.
    static constexpr uint64_t order_bound_ms = 20'000;

    explicit Session(Instrument& instrument) : instrument_(instrument) {}

    // Bytes the client sent.
    void received(std::string_view bytes);
    // Carries out what can be carried out now; now_ms on a steady clock.
    void work(uint64_t now_ms);
    // Whether the server should read more from the client now (its lines do
    // not pile up while an order is under way).
    bool wants_input() const { return in_.size() < max_line; }
    // What is to be sent; the server erases what it sent.
    std::string& output() { return output_; }
    // More waits to be sent than a client that reads would leave.
    bool overflowed() const { return output_.size() > max_output; }
    // When work has something to do of its own accord; UINT64_MAX: never.
    uint64_t next_due_ms() const { return job_ ? job_due_ms_ : UINT64_MAX; }
    bool busy() const { return job_ != nullptr; }
    // Nothing under way and no whole line waiting.
    bool idle() const { return !job_ && todo_.empty() && in_.find('\n') == std::string::npos; }
    // The client went away: an order not yet started is not started.
    void abandon();

private:
    Instrument& instrument_;
    std::string in_;
    std::string output_;
    bool dropping_ = false;  // the rest of a line over the bound
    std::deque<Command> todo_;
    Error line_error_;
    std::string reply_;
    bool replied_ = false;
    std::shared_ptr<Job> job_;
    Command job_command_{};
    uint64_t job_due_ms_ = 0;
    Status status_;
    int wave_format_ = 0;  // 0 BYTE, 1 ASCii
    bool line_open_ = false;

    bool next_line();
    void finish_line();
    void run(const Command& c, uint64_t now_ms);
    void query(const Command& c);
    void answer(std::string_view text);
    void answer_number(std::optional<double> v);
    void order_done();
};

}  // namespace velkor::plat::scpi

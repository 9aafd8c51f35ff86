// The orders of SCPI clients carried out at the program's own keys, as a
// person would press them: it reads the screen at every ask for a key (the
// menu's settings, the screen that is up, a message), walks back to the
// menu, presses F2..F7 and types the numbers at the prompts, one key per
// ask. Runs on the program's thread; orders come from the server's.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "remote/scpiview.h"
#include "remote/screenread.h"
#include "services/pc/keyfeed.h"

namespace velkor::plat {

class Typist : public KeyFeed {
public:
    // board: what the run saw (its passes and readings, counted), read on
    // the program's thread; wake: an order is done.
    Typist(const SnapshotBoard& board, std::function<void()> wake) : board_(board), wake_(std::move(wake)) {}

    std::optional<uint16_t> offer(const Pc& pc, const Run& run, bool key_waiting) override;

    // From any thread.
    void submit(std::shared_ptr<scpi::Job> job);
    // The settings as the menu last showed them (a level typed here kept
    // whole), and the period of the last F6.
    scpi::MenuSettings settings() const;
    std::optional<int> period_sent() const;

private:
    enum class Phase { Start, Prompt, Check, WaitTrace, WaitReading, Leave };
    struct Step {
        std::optional<uint16_t> key = {};
        bool done = false;
        scpi::Error error = {};
    };

    const SnapshotBoard& board_;
    std::function<void()> wake_;

    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<scpi::Job>> queue_;
    scpi::MenuSettings settings_;
    std::optional<int> period_sent_;

    // The program's thread only.
    std::shared_ptr<scpi::Job> job_;
    std::vector<scpi::Order> orders_;  // the job's orders still to do (a *RST is several)
    Phase phase_ = Phase::Start;
    std::deque<uint16_t> typing_;
    int presses_ = 0;
    bool caused_ = false;  // a key of this order was pressed
    bool leave_after_ = false;
    bool only_if_differs_ = false;
    uint64_t seq0_ = 0;
    bool period_prompt_seen_ = false;
    std::optional<double> typed_level_;
    double value_ = 0;
    size_t losses0_ = 0;  // the run's losses when the order began

    void observe(const ScreenSeen& s);
    bool next_job();
    void begin(const scpi::Order& o);
    Step step(const ScreenSeen& s);
    Step to_menu(const ScreenSeen& s);
    Step press_until(uint16_t key, int have, int want, int most);
    Step type_number(const ScreenSeen& s, uint16_t key, ScreenSeen::Kind prompt, const std::string& text);
    Step digitize(const ScreenSeen& s);
    Step read(const ScreenSeen& s);
    void finish(scpi::Error e);
};

}  // namespace velkor::plat

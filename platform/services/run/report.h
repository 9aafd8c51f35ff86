// What one run lost and what it noted, kept once: the status line's note and
// alert, what is told on the text screen as a screen closes, what standard
// error says once the terminal is back, and the status the run ends with.
// Every output reports here (through Reports); presenters only read it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reports.h"

namespace velkor::plat {

class Clock;

class RunReport final : public Reports {
public:
    // How long a notice or a shown line stays on the status line.
    static constexpr uint64_t fade_us = 4'000'000;

    void lost(const std::string& line) override;
    void lost_on_closing(const std::string& line) override;
    void noted(const std::string& line) override;
    void shown(const std::string& line) override;
    // Said at the end only, once (what a presenter could not show whole, what
    // a device found still wrong at the end).
    void tell_at_end(const std::string& line);

    // What the program waits for ("waiting for trigger - press any key"),
    // empty for nothing.
    void set_note(std::string note);
    const std::string& note() const { return note_; }
    // The last thing lost, noted or shown, however long ago.
    const std::string& alert() const { return last_; }
    // What the status line shows of it at the time: a loss until the operator
    // has looked at it on one screen and gone on to another; anything else
    // for fade_us.
    std::string alert_at(uint64_t now_us) const;

    // The program looked at the keyboard (a loss said before is now seen on
    // the screen that is up).
    void looked();
    // A screen of the program came up (the same screen redrawn is none).
    void screen_up(int screen);

    const std::vector<std::string>& losses() const { return losses_; }
    // Every loss, each time it happened (losses() holds each line once).
    uint64_t lost_count() const { return lost_count_; }
    const std::vector<std::string>& notices() const { return notices_; }
    // What standard error says at the end, each line once: the losses, then
    // the notices, then the rest.
    std::vector<std::string> end_lines() const;
    // Of those, the ones said at the end only (none a loss or a notice).
    std::vector<std::string> end_only() const;
    // Lost as a screen closed and not yet told there; each is handed out once.
    std::vector<std::string> take_closing();
    bool closing_pending() const { return !closing_.empty(); }

    // The status a run ends with, given the one it asked for.
    int final_status(int asked) const { return asked == 0 && !losses_.empty() ? 1 : asked; }

    // The clock lines are timed by (none: all at time 0).
    void set_clock(const Clock* clock) { clock_ = clock; }
    // Called after anything shown changed (the wiring presents at once).
    std::function<void()> on_change;

private:
    enum class Kind { Loss, Notice, Shown };
    struct Alert {
        std::string line;
        Kind kind = Kind::Shown;
        uint64_t at_us = 0;
        bool seen = false;  // a loss the operator has had a screen to read it on
        int screen = 0;     // which
    };

    void say(Kind kind, const std::string& line);
    uint64_t now() const;

    const Clock* clock_ = nullptr;
    std::string note_;
    std::string last_;
    Alert alert_;
    int screen_ = 0;
    uint64_t lost_count_ = 0;
    std::vector<std::string> losses_;
    std::vector<std::string> notices_;
    std::vector<std::string> at_end_;
    std::vector<std::string> closing_;
};

}  // namespace velkor::plat

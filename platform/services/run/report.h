// What one run lost and what it noted, kept once: the status line's note and
// alert, what is told on the text screen as a screen closes, what standard
// error says once the terminal is back, and the status the run ends with.
// Every output reports here (through Reports); presenters only read it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reports.h"

namespace velkor::plat {

class RunReport final : public Reports {
public:
    void lost(const std::string& line) override;
    void lost_on_closing(const std::string& line) override;
    void noted(const std::string& line) override;
    // Said at the end only, once (what a presenter could not show whole).
    void tell_at_end(const std::string& line);

    // What the program waits for ("waiting for trigger - press any key"),
    // empty for nothing.
    void set_note(std::string note);
    const std::string& note() const { return note_; }
    // The last thing lost or noted, for the status line.
    const std::string& alert() const { return alert_; }

    const std::vector<std::string>& losses() const { return losses_; }
    const std::vector<std::string>& notices() const { return notices_; }
    // What standard error says at the end, each line once: the losses, then
    // the notices, then the rest.
    std::vector<std::string> end_lines() const;
    // Lost as a screen closed and not yet told there; each is handed out once.
    std::vector<std::string> take_closing();
    bool closing_pending() const { return !closing_.empty(); }

    // The status a run ends with, given the one it asked for.
    int final_status(int asked) const { return asked == 0 && !losses_.empty() ? 1 : asked; }

    // Called after anything shown changed (the wiring presents at once).
    std::function<void()> on_change;

private:
    void say(std::vector<std::string>& list, const std::string& line);
    void changed() const {
        if (on_change) on_change();
    }

    std::string note_;
    std::string alert_;
    std::vector<std::string> losses_;
    std::vector<std::string> notices_;
    std::vector<std::string> at_end_;
    std::vector<std::string> closing_;
};

}  // namespace velkor::plat

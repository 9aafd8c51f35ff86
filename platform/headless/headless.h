// A presenter that shows nothing and takes its keys from a script, each key
// due at a time of the virtual clock. When the program waits for a key and
// the script has none left, the run ends (ScriptEnd), so no test can hang.
#pragma once

#include <cstdint>
#include <deque>

#include "presenter.h"

namespace velkor::plat {

struct ScriptEnd {};
// The program ran past the time limit without waiting for a key (a loop that
// should have ended did not, or a wait on the port that never ends).
struct TimeLimit {};

class HeadlessPresenter : public Presenter {
public:
    struct Key {
        uint64_t at_us;
        uint16_t word;
    };

    void add(uint16_t word, uint64_t at_us = 0) { script_.push_back({at_us, word}); }
    void add_text(const char* s, uint64_t at_us = 0);
    size_t pending() const { return script_.size(); }
    // How many times the program presented (waited or looked at the keyboard).
    uint64_t presents() const { return presents_; }
    void set_graphics(bool can) { graphics_ = can; }
    // As a terminal of 25 rows or fewer: no status line below the text screen.
    void set_status_on_text(bool shows) { status_on_text_ = shows; }
    // Virtual time after which a look at the keyboard, a delay or a long
    // poll of the port ends the run.
    void set_time_limit(uint64_t us) { limit_us_ = us; }

    void present(const Pc&, const Run&) override { ++presents_; }
    void pump(Pc& pc, const Run& run, bool wait) override;
    // A busy wait that never ends meets the limit too.
    void tick(Pc& pc) override;
    bool can_show_graphics() const override { return graphics_; }
    bool status_on_text() const override { return status_on_text_; }

private:
    std::deque<Key> script_;
    uint64_t presents_ = 0;
    bool graphics_ = true;
    bool status_on_text_ = true;
    uint64_t limit_us_ = 3600ull * 1000000;  // an hour of the PC's time
};

}  // namespace velkor::plat

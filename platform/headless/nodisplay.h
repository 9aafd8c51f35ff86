// --display none: no screen and no person at the keys, for services, cron
// and CI. What a status line would say goes to standard error as it
// happens, one line each with the time: every loss and note of the run, the
// first protocol breach and, when verbose, the measurements at most once a
// second. A key wait with nothing left to type waits for a signal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "presenter.h"

namespace velkor::plat {

class NoDisplayPresenter : public Presenter {
public:
    explicit NoDisplayPresenter(bool verbose, std::FILE* out = stderr) : verbose_(verbose), out_(out) {}

    void present(const Pc& pc, const Run& run) override { tell(pc, run); }
    void pump(Pc& pc, const Run& run, bool wait) override;
    void tick(Pc& pc) override;
    // Every line is said where it happens: no screen needs to stop for one.
    bool status_on_text() const override { return true; }

    // Says what is new since the last time; the end of the run calls it once
    // more for what came after the last look.
    void tell(const Pc& pc, const Run& run);

private:
    void say(const std::string& line);

    bool verbose_;
    std::FILE* out_;
    size_t losses_told_ = 0;
    size_t notices_told_ = 0;
    std::string protocol_told_;
    std::string note_told_;
    uint64_t readout_at_us_ = 0;
    bool readout_ever_ = false;
};

}  // namespace velkor::plat

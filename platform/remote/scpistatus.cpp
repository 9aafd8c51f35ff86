/*
 * Keeps the error queue and works out the status byte afresh on each request.
 */
#include "remote/scpistatus.h"

namespace velkor::plat::scpi {

void Status::push(Error e) {
    int c = -e.code;
    if (c >= 100 && c < 200) esr_ |= esr::cme;
    else if (c >= 200 && c < 300) esr_ |= esr::exe;
    else if (c >= 300 && c < 400) esr_ |= esr::dde;
    else if (c >= 400 && c < 500) esr_ |= esr::qye;
    if (queue_.size() >= queue_size) {
        // The newest slot is overwritten, so the 15 oldest errors survive; the new error's class
        // bit is already set.
        queue_.back() = {err::queue_overflow, {}};
        return;
    }
    queue_.push_back(std::move(e));
}

Error Status::pop() {
    if (queue_.empty()) return {};
    Error e = std::move(queue_.front());
    queue_.pop_front();
    return e;
}

void Status::clear() {
    queue_.clear();
    esr_ = 0;
}

int Status::stb(bool output_waiting) const {
    int v = 0;
    if (!queue_.empty()) v |= stb::eav;
    if (output_waiting) v |= stb::mav;
    if (esr_ & ese) v |= stb::esb;
    // With sre 4 and nothing but an error queued, v goes from 0x04 to 0x44.
    if (v & sre) v |= stb::mss;
    return v;
}

}  // namespace velkor::plat::scpi

// A client's error queue and IEEE 488.2 status bytes: errors queue up to a
// bound, the last slot then says -350; each error sets its class's bit of
// the event status register.
#pragma once

#include <cstdint>
#include <deque>

#include "remote/scpierror.h"

namespace velkor::plat::scpi {

namespace esr {
constexpr int opc = 0x01, qye = 0x04, dde = 0x08, exe = 0x10, cme = 0x20;
}
namespace stb {
constexpr int eav = 0x04, mav = 0x10, esb = 0x20, mss = 0x40;
}

class Status {
public:
    static constexpr size_t queue_size = 16;

    void push(Error e);
    Error pop();  // 0,"No error" when empty
    size_t count() const { return queue_.size(); }
    void clear();  // *CLS

    int esr_read() {  // *ESR? reads and clears
        int v = esr_;
        esr_ = 0;
        return v;
    }
    void operation_complete() { esr_ |= esr::opc; }
    int stb(bool output_waiting) const;
    int ese = 0, sre = 0;

private:
    std::deque<Error> queue_;
    int esr_ = 0;
};

}  // namespace velkor::plat::scpi

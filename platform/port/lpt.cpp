#include "port/lpt.h"

namespace velkor::plat {

uint8_t Lpt::read(uint16_t address, uint64_t now_us) {
    // The program reads only the status register; the data register reads
    // back its latch, and the control register is left alone.
    if (device_->answers_at(uint16_t(address - 1)))
        return status_register(device_->status_pins(uint16_t(address - 1), now_us));
    if (device_->answers_at(address)) return latch_;
    return idle_bus;
}

void Lpt::write(uint16_t address, uint8_t value, uint64_t now_us) {
    if (!device_->answers_at(address)) return;  // control, or no port there
    latch_ = value;
    device_->data_pins(address, value, now_us);
}

}  // namespace velkor::plat

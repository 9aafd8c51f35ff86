/*
 * Serves one queue as whole words or as character codes; held_ carries the second half of an
 * extended key between calls.
 */
#include "keyboard/keyqueue.h"

namespace velkor::plat {

uint16_t KeyQueue::take_word() {
    held_.reset();
    // Call only when has_word(): a held scan code makes empty() false even with words_ empty.
    uint16_t w = words_.front();
    words_.pop_front();
    return w;
}

int16_t KeyQueue::take_char() {
    if (held_) {
        int16_t c = *held_;
        held_.reset();
        return c;
    }
    uint16_t w = words_.front();
    words_.pop_front();
    uint8_t ch = w & 0xff;
    // F1, 0x3B00, gives 0 now and 0x3B on the next call.
    if (ch == 0) held_ = uint8_t(w >> 8);
    return ch;
}

}  // namespace velkor::plat

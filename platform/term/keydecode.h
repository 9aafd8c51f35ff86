// Turns the bytes a terminal sends into PC key words: xterm's and the Linux
// console's escape sequences, control characters, printable ASCII.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace velkor::plat {

class KeyDecoder {
public:
    // Takes the bytes of one read. Whole sequences decode at once; a sequence
    // cut off at the end waits for the next read or for end_of_burst().
    void feed(const uint8_t* bytes, size_t n);
    // No more bytes followed promptly: what is left is a lone Esc (and the
    // characters after it), not the start of a sequence.
    void end_of_burst();
    bool incomplete() const { return !pending_.empty(); }

    bool has_key() const { return !keys_.empty(); }
    uint16_t take() {
        uint16_t w = keys_.front();
        keys_.pop_front();
        return w;
    }

private:
    // Decodes from the front of pending_; returns false when it needs more.
    bool step(bool final_burst);
    size_t escape(bool final_burst);
    void utf8_skip();

    std::string pending_;
    std::deque<uint16_t> keys_;
};

}  // namespace velkor::plat

// The PC's keyboard buffer: key words (scan code x 256 + character) as
// bioskey(0) returns them, and the getch view of them, where an extended key
// (character 0) reads as 0 and then its scan code.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace velkor::plat {

class KeyQueue {
public:
    void push(uint16_t word) { words_.push_back(word); }
    bool empty() const { return words_.empty() && !held_; }
    bool has_word() const { return !words_.empty(); }
    void clear() {
        words_.clear();
        held_.reset();
    }

    // The next whole key word; drops a scan code that getch still held back,
    // since that key was already taken.
    uint16_t take_word();
    // The next getch code; call only when !empty().
    int16_t take_char();

private:
    std::deque<uint16_t> words_;
    std::optional<uint8_t> held_;
};

}  // namespace velkor::plat

// What every presenter shows beside the PC's screen: the unit in use, the
// first breach of the protocol it saw, what the program waits for, what went
// wrong outside it; and whether anything visible changed since the last
// present.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkor::plat {

struct Pc;
struct Run;

// The unit's name, then the protocol breach, the report's note and alert and
// the readout where there are any, joined by sep.
std::string status_text(const Pc& pc, const Run& run, std::string_view sep);

// The text in at most width characters: whole if it fits, else cut after a
// word, with "..." (inside a word only where that word is most of the line).
std::string shorten(std::string_view text, size_t width);

// Remembers what a presenter last showed.
class ScreenWatch {
public:
    // True when the screen (text or graphics, whichever is up) or the
    // status text differs from the last call that returned true.
    bool changed(const Pc& pc, const Run& run);
    // Forget what was shown (the terminal was resized or cleared).
    void forget() { known_ = false; }
    bool graphics() const { return graphics_; }
    bool switched() const { return switched_; }  // text <-> graphics at the last change

private:
    bool known_ = false;
    bool graphics_ = false;
    bool switched_ = false;
    uint64_t generation_ = 0;
    std::string status_;
};

}  // namespace velkor::plat

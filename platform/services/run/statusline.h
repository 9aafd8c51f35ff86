// What every presenter shows beside the PC's screen: the unit in use, what the
// trace on view is taken with, the first breach of the protocol it saw, what
// the program waits for, what just happened or went wrong outside it, what the
// screen measures, and the key that leaves the screen; and whether anything
// visible changed since the last present.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velkor::plat {

struct Pc;
struct Run;

// The unit's name, then the settings and the trigger's note, the protocol
// breach, the report's note and alert (as it stands on the PC's clock) and
// the readout where there are any, joined by sep.
std::string status_text(const Pc& pc, const Run& run, std::string_view sep);
// The key that leaves the screen that is up ("Esc: menu"), empty for none.
std::string status_hint(const Run& run);

// The text in at most width characters: whole if it fits, else cut after a
// word, with "..." (inside a word only where that word is most of the line).
std::string shorten(std::string_view text, size_t width);
// The status line in at most width characters, after prefix, its parts
// joined by sep and the key hint after them. When it does not fit, the hint
// goes first, then the readout, the settings, the note, the trigger's note,
// the protocol breach and the alert, in that order; the last to go is cut
// short to the room left rather than dropped, where that leaves a few words.
// With pad, the line is filled with blanks to width and the hint stands at
// its right end.
std::string status_line(const Pc& pc, const Run& run, std::string_view prefix, std::string_view sep, size_t width,
                        bool pad);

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

// What shows the PC's screen to a person and brings their keys: the terminal,
// a window, or (under test) a script.
#pragma once

#include <string_view>

namespace velkor::plat {

struct Pc;
class KeyQueue;

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the text screen or, while graphics are on, the framebuffer.
    virtual void present(const Pc& pc) = 0;
    // Moves the keys typed so far into the queue; with wait, returns only
    // once at least one more key word has arrived.
    virtual void pump(Pc& pc, bool wait) = 0;
    // Whether a status line shows beside the text screen (a terminal taller
    // than the PC's 25 rows, a window's title).
    virtual bool status_on_text() const { return true; }
    // Whether this presenter can show the graphics screen at all.
    virtual bool can_show_graphics() const { return true; }
    // Called now and then while the program busy-waits (port polling, delay),
    // for a presenter that must stay responsive.
    virtual void tick(Pc&) {}
    // The run is ending: gives back what the presenter took (the terminal's
    // modes), leaving the rest to the process's end. Idempotent.
    virtual void finish() {}
};

}  // namespace velkor::plat

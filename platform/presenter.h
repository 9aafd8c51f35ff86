// What shows the PC's screen to a person and brings their keys: the terminal,
// a window, or (under test) a script. It reads the run (its status line, its
// report) and changes nothing of it.
#pragma once

#include <string>
#include <vector>

namespace velkor::plat {

struct Pc;
struct Run;
class KeyQueue;

class Presenter {
public:
    virtual ~Presenter() = default;
    // Shows the text screen or, while graphics are on, the framebuffer, and
    // the run's status line.
    virtual void present(const Pc& pc, const Run& run) = 0;
    // Moves the keys typed so far into the queue; with wait, returns only
    // once at least one more key word has arrived.
    virtual void pump(Pc& pc, const Run& run, bool wait) = 0;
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
    // What the status line could not show whole, to be said at the end.
    virtual std::vector<std::string> cut() const { return {}; }
};

}  // namespace velkor::plat

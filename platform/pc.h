// The PC the program runs on: its screen models, keyboard, clock and port.
// The platform operations act on the one installed; what one start of
// velkor does with it (its report, outputs, presenter) is the run
// (services/run/run.h).
#pragma once

#include "clock/clock.h"
#include "console/textscreen.h"
#include "graphics/framebuffer.h"
#include "keyboard/keyqueue.h"

namespace velkor::plat {

class KeyFeed;
class KeyScript;
class Lpt;
class PortTap;

struct Pc {
    Clock clock;
    TextScreen text;
    Framebuffer fb;
    KeyQueue keys;
    KeyScript* script = nullptr;  // keys typed for the user (--keys); null: none
    KeyFeed* feed = nullptr;      // keys typed for a client away from the PC (--scpi); null: none
    Lpt* port = nullptr;
    PortTap* tap = nullptr;  // sees every port access, e.g. the wire trace
};

Pc& pc();
void install(Pc* pc);

}  // namespace velkor::plat

// The PC the program runs on: its screen models, keyboard, clock, port and
// whatever presents them. The platform operations work on the one installed.
#pragma once

#include <functional>
#include <string>

#include "clock/clock.h"
#include "console/textscreen.h"
#include "graphics/framebuffer.h"
#include "keyboard/keyqueue.h"

namespace velkor::plat {

class PortBackend;
class Presenter;
class PortTap;

// What a presenter may show outside the PC's screen (a status bar), besides
// the unit in use, which the port backend names.
struct StatusLine {
    std::string note;  // what the program is waiting for, if anything
};

struct Pc {
    Clock clock;
    TextScreen text;
    Framebuffer fb;
    KeyQueue keys;
    StatusLine status;
    PortBackend* port = nullptr;
    PortTap* tap = nullptr;  // sees every port access, e.g. the wire trace
    Presenter* presenter = nullptr;
    // How exit() ends the run: the process entry ends the process, a test
    // harness unwinds back to itself. Never returns.
    std::function<void(int)> on_exit;
    // Where the oscilloscope screen's frames are saved (--save); empty: not saved.
    std::string save_dir;
};

// Sees every port access after the backend served it (the wire trace).
class PortTap {
public:
    virtual ~PortTap() = default;
    virtual void read(uint16_t port, uint8_t value, uint64_t now_us) = 0;
    virtual void write(uint16_t port, uint8_t value, uint64_t now_us) = 0;
};

Pc& pc();
void install(Pc* pc);

// Present now (the program is about to wait or look at the keyboard).
void present();

}  // namespace velkor::plat

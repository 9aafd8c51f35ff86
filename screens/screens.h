// The operator screens, as the main menu calls them.
#pragma once

#include <cstdint>

namespace velkor {

// Display array of the oscilloscope screen: columns 0..639 hold halved samples.
extern uint8_t buf[1024];

void dvm();        // voltmeter screen, until ESC
int16_t scope();   // oscilloscope screen: 0, or -1 after an underrun
void info();       // information screen

// The one line every screen shows when the unit stops answering.
void unitmissing();

}  // namespace velkor

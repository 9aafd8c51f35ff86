// What the run tells its snapshot board (snapshot.h) as it sees it: each
// call updates the draft and publishes. Nothing is done when the run has no
// board (no server asked for one), so a run without servers pays nothing.
#pragma once

#include <cstdint>

namespace velkor::plat {

struct Run;
struct FrameColumns;
struct Measurements;

// A pass drawn and measured (after the recorder kept it).
void seen_trace(Run& run, uint64_t now_us, const FrameColumns& cols, const Measurements& m);
// A voltmeter reading: the full scale of its range, the A/D code, the volts.
void seen_reading(Run& run, uint64_t now_us, double range_v, int code, double volts);
// The voltmeter screen closed: its last reading is stale from now on.
void seen_voltmeter_closed(Run& run);
// The scope's settings as tracesettings gives them.
void seen_settings(Run& run, int mode, double level_v, int slope, int position, double fullscale_v, int trigad);
// The program's screen on view (0: none named).
void seen_screen(Run& run, int screen);
// The data register the program writes to; published only when it changes.
void seen_port(Run& run, uint16_t dataport);
// The program said the unit does not answer.
void seen_unit_missing(Run& run);
// A frame saved by --save.
void seen_frame_saved(Run& run);
// The report changed (a loss, a note): the counts again.
void seen_report(Run& run);

// Whether a line the program prints is its own word that the unit does
// not answer.
bool says_unit_missing(const char* text, int length);

}  // namespace velkor::plat

// The recordings module's one exported symbol, with C linkage so that dlsym
// finds it by its plain name.
#include "port/sim/recordmodule.h"

extern "C" {
extern const velkor::plat::RecordingReaders velkor_recording_readers;
const velkor::plat::RecordingReaders velkor_recording_readers{velkor::plat::read_srzip, velkor::plat::read_audio};
}

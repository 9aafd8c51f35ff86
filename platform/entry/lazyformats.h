// The formats as the process entry hands them to the run: audio files, which
// need libsndfile, load the formats module the first time one is opened, so
// that a run that replays none maps neither libsndfile nor the codecs it
// pulls in.
#pragma once

#include "formats/table.h"

namespace velkor::plat {

const FormatTable& lazy_formats();

}  // namespace velkor::plat

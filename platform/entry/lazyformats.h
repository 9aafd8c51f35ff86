// The formats as the process entry hands them to the run: those that need
// libzip or libsndfile load the formats module the first time one is called,
// so that a run that replays no such recording and saves no frame maps
// neither library, nor what they pull in (libcrypto, the audio codecs).
#pragma once

#include "formats/table.h"

namespace velkor::plat {

const FormatTable& lazy_formats();

}  // namespace velkor::plat

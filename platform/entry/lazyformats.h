// The formats as the process entry hands them to the run: those that need
// libzip or libsndfile load the formats module the first time one is called,
// so that a run that replays no such recording and saves no frame maps
// neither library, nor what they pull in (libcrypto, the audio codecs).
#pragma once

#include <string>

#include "formats/table.h"

namespace velkor::plat {

const FormatTable& lazy_formats();

// Loads the module now, for a run whose options will need it (--save): false,
// with one line naming the module and where it was looked for.
bool formats_module_ready(std::string& error);

}  // namespace velkor::plat

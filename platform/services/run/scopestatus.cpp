// The oscilloscope's settings as the status line gives them: what a saved
// picture or a screenshot needs beside it to be read, and a trigger that
// cannot work said as such.
#include <cstdio>
#include <string>

#include "graphics.h"
#include "services/run/publish.h"
#include "services/run/run.h"

namespace velkor {

void tracesettings(int16_t mode, float level, int16_t slope, int16_t position, float fullscale, int16_t trigad) {
    const char* word = mode == 0 ? "cont" : mode == 1 ? "sing" : "norm";
    char s[160];
    std::snprintf(s, sizeof s, "%.1f V range | %s %.2f V %s at %d/8", double(fullscale), word, double(level),
                  slope != 0 ? "rise" : "fall", position);
    plat::StatusLine& status = plat::run().status;
    status.settings = s;
    status.trigger.clear();
    // The capture runs without a trigger then, as the original did: say so.
    if (mode != 0 && trigad == -1) {
        std::snprintf(s, sizeof s, "trigger level outside the %.1f V range: running free", double(fullscale));
        status.trigger = s;
    }
    plat::seen_settings(plat::run(), mode, double(level), slope, position, double(fullscale), trigad);
}

}  // namespace velkor

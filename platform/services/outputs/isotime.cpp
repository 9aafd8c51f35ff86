/*
 * Formats the current wall clock as local time by joining three separately printed pieces: date
 * and time, milliseconds, and UTC offset.
 */
#include "services/outputs/isotime.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace velkor::plat {

std::string iso_time_now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // Whole minutes east of UTC; the sign is printed apart from the absolute value, so -210 gives
    // "-03:30" and -30 keeps its minus as "-00:30".
    long off = local.tm_gmtoff / 60;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", off < 0 ? '-' : '+', std::labs(off) / 60 % 100,
                  std::labs(off) % 60);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03ld", ts.tv_nsec / 1000000 % 1000);
    std::string out = date;
    out += millis;
    out += zone;
    return out;
}

}  // namespace velkor::plat

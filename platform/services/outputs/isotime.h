// The wall clock as ISO 8601 local time with milliseconds and the UTC offset,
// e.g. "2024-05-01T14:03:07.123+02:00", for the rows of logs.
#pragma once

#include <string>

namespace velkor::plat {

std::string iso_time_now();

}  // namespace velkor::plat

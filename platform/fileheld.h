// What a run knows about a file it writes for its whole life: that no other
// run writes it at the same time, and that it is still there.
#pragma once

#include <string>

namespace velkor::plat {

// Takes fd's file for this run alone (an open-file-description lock, which
// also holds against another open in the same process). False when another
// run holds it; holder then names it: "another run of velkor (pid 4242)",
// the pid where the system tells it. Only regular files are held: a pipe
// or a device is the reader's business, and is taken at once.
bool hold_for_run(int fd, std::string& holder);

// Whether another run holds fd's file now, as hold_for_run would find it,
// without taking it (the start's checks, before anything changes): holder
// then names it.
bool held_by_another_run(int fd, std::string& holder);

// Whether fd's file has been removed from its directory (no name left):
// what is written to it from now on reaches no one.
bool removed(int fd);

// The reason a file was found removed, in the manner of strerror.
inline constexpr const char* removed_reason = "the file was removed while being written";

}  // namespace velkor::plat

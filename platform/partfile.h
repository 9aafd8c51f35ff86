// A file a run writes under a hidden name before it gives it its real one,
// held with a lock (flock) for as long as its writer lives, so that what a
// killed run left is known as such by the next run that looks. The name is
// its writer's only once the writer holds the lock and finds the name still
// its file: another run may look at it, and take it for abandoned, in the
// moment between its making and its lock. Whoever removes such a name holds
// the lock of the file it names, so a writer that has its lock keeps it.
#pragma once

#include <sys/types.h>

namespace velkor::plat {

// Makes name in the directory dirfd (AT_FDCWD: the working one), new, for
// writing, locked: its descriptor, or -1 with errno (EEXIST: the name is
// taken, by another writer or by what a killed one left).
int create_part(int dirfd, const char* name, mode_t mode);

// The regular file under name, opened and locked, when no run holds it (its
// writer is gone); -1 when it is held, gone, or not that file any more. ino:
// the file a listing found there (0: any).
int lock_abandoned(int dirfd, const char* name, ino_t ino = 0);

// Whether fd's file is still the one under name (nobody removed it).
bool still_named(int dirfd, const char* name, int fd);

// Takes the lock of fd's file, waiting while a look at it holds it (a look
// is short; a bound keeps one that never ends from hanging the run). 0, or
// the errno.
int lock_part(int fd);

}  // namespace velkor::plat

// The C library's fopen in place of the platform's, which opens only regular
// files and never blocks: it compiles and would link. Only the object shows
// the call.
#include <cstdio>

std::FILE* probe() { return ::fopen("VELKOR.CFG", "r"); }

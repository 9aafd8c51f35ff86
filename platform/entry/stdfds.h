// Standard input, output and error open before anything else is: a process
// started with one of them closed would otherwise hand its number to the
// first file it opens, and its own messages would land in that file.
#pragma once

namespace velkor::plat {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed.
void make_standard_fds_valid();

}  // namespace velkor::plat

// The program's globals as they were when the process started, so that every
// in-process run starts as a new process does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velkor::test {

struct ProgramGlobal {
    const char* name;  // as nm -C names it
    void* at;
    size_t size;
};

// Every global of the program that keeps state between calls.
const std::vector<ProgramGlobal>& program_globals();

// Puts every one of them back to its value at load.
void restore_program_state();

}  // namespace velkor::test

// Buffers that a crash still writes out. A fatal signal's handler calls
// write_held_buffers(), which uses nothing but write(2), so a trace keeps
// every access up to the signal. The owner keeps size current as it fills
// the buffer; the data itself never moves while it is held.
#pragma once

#include <atomic>
#include <cstddef>

namespace velkor::plat {

struct CrashBuffer {
    int fd = -1;
    const char* data = nullptr;
    std::atomic<size_t> size{0};  // bytes at data not yet in the file
};

// False when every place is taken: a crash then leaves this buffer unwritten.
bool hold_for_crash(CrashBuffer& b);
void let_go(CrashBuffer& b);

// Async-signal-safe: writes what every held buffer has pending.
void write_held_buffers();

}  // namespace velkor::plat

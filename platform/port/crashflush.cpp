#include "port/crashflush.h"
#include "writeall.h"

#include <unistd.h>

namespace velkor::plat {
namespace {

// A handler may only touch lock-free atomics.
static_assert(std::atomic<size_t>::is_always_lock_free);
static_assert(std::atomic<CrashBuffer*>::is_always_lock_free);

std::atomic<CrashBuffer*> held[4];

}  // namespace

bool hold_for_crash(CrashBuffer& b) {
    for (auto& slot : held) {
        CrashBuffer* none = nullptr;
        if (slot.compare_exchange_strong(none, &b)) return true;
    }
    return false;
}

void let_go(CrashBuffer& b) {
    for (auto& slot : held) {
        CrashBuffer* mine = &b;
        slot.compare_exchange_strong(mine, nullptr);
    }
}

void write_held_buffers() {
    for (auto& slot : held) {
        CrashBuffer* b = slot.load();
        if (!b) continue;
        // A failure now, or a reader that takes nothing: nothing left to do
        // about it, and no waiting in a crash.
        (void)write_all(b->fd, b->data, b->size.exchange(0), nullptr, false);
    }
}

}  // namespace velkor::plat

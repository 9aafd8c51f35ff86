#include "port/crashflush.h"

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
        size_t n = b->size.exchange(0);
        size_t done = 0;
        while (done < n) {
            ssize_t w = ::write(b->fd, b->data + done, n - done);
            if (w <= 0) break;  // nothing left to do about it now
            done += size_t(w);
        }
    }
}

}  // namespace velkor::plat

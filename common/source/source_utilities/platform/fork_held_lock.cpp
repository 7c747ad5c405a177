// The fork-held lock's own part, the same on every system: a lock that its holder may take
// again. Its list and the fork's handlers are the system's (posix/fork.cpp, win32/fork.cpp).
#include "fork.h"

#include "processes.h"

namespace VEKO_KALM {
namespace platform {

ForkHeldLock::~ForkHeldLock() {
    if (listed_.load(std::memory_order_acquire))
        Unlist(this);
}

void ForkHeldLock::lock() {
    const std::uint32_t self = CurrentThreadId();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return;
    }
    if (!listed_.load(std::memory_order_acquire))
        List(this);
    mutex_.lock();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
}

bool ForkHeldLock::try_lock() {
    const std::uint32_t self = CurrentThreadId();
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return true;
    }
    if (!listed_.load(std::memory_order_acquire))
        List(this);
    if (!mutex_.try_lock())
        return false;
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    return true;
}

void ForkHeldLock::unlock() {
    if (--depth_ != 0)
        return;
    owner_.store(0, std::memory_order_relaxed);
    mutex_.unlock();
}

} // namespace platform
} // namespace VEKO_KALM

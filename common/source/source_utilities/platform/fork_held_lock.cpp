// The fork-held lock's own part, the same on every system: a lock that its holder may take
// again. Its list and the fork's handlers are the system's (posix/fork.cpp, win32/fork.cpp).
#include "fork.h"

#include "processes.h"

#include <chrono>
#include <thread>

namespace VEKO_KALM {
namespace platform {

namespace {

// How many fork-held locks the calling thread holds (each counted once).
thread_local unsigned locksHeld = 0;

} // namespace

std::atomic<bool> ForkHeldLock::forkWaiting_{false};

void ForkHeldLock::WaitWhileForkWaits() noexcept {
    for (unsigned rounds = 0; forkWaiting_.load(std::memory_order_acquire); ++rounds) {
        if (rounds < 64) {
            std::this_thread::yield();
        } else {
            const CancellationOff uncancelled;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
}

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
    if (locksHeld == 0)
        WaitWhileForkWaits();
    mutex_.lock();
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    ++locksHeld;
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
    ++locksHeld;
    return true;
}

void ForkHeldLock::unlock() {
    if (--depth_ != 0)
        return;
    owner_.store(0, std::memory_order_relaxed);
    --locksHeld;
    mutex_.unlock();
}

} // namespace platform
} // namespace VEKO_KALM

// uMutex: the recursive lock of the utility library.
#include "uMutex.h"

#include "platform/processes.h"

namespace VEKO_KALM {

uMutex::uMutex() = default;

uMutex::~uMutex() = default;

bool uMutex::Lock() {
    lock_.Enter();
    ownerThread_.store(platform::CurrentThreadId(), std::memory_order_relaxed);
    ++lockCount_;
    return true;
}

bool uMutex::Unlock() {
    // Only the holder can find its own id here, so lockCount_ is touched by the holder alone.
    if (ownerThread_.load(std::memory_order_relaxed) != platform::CurrentThreadId())
        return false;
    if (lockCount_ <= 0)
        return false;
    if (--lockCount_ == 0)
        ownerThread_.store(0, std::memory_order_relaxed);
    lock_.Leave();
    return true;
}

} // namespace VEKO_KALM

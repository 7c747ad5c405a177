// A recursive lock that remembers which thread holds it and how often, so that a thread
// that does not hold it cannot release it.
#pragma once

#include "platform/lock.h"

#include <atomic>
#include <cstdint>

namespace VEKO_KALM {

class uMutex {
  public:
    uMutex();
    virtual ~uMutex();
    uMutex(const uMutex&) = delete;
    uMutex& operator=(const uMutex&) = delete;

    // Blocks until the calling thread holds the lock; the holder may enter again. Always true.
    bool Lock();

    // Leaves the lock once. False, changing nothing, when the calling thread does not hold it.
    bool Unlock();

    // How often the holder has entered and not yet left; 0 when free.
    int GetLockCount() const { return lockCount_; }
    // The holder's thread id; 0 when free.
    std::uint64_t GetOwnerThread() const { return ownerThread_.load(std::memory_order_relaxed); }

  private:
    platform::RecursiveLock lock_;
    int lockCount_ = 0;
    // Read by threads that do not hold the lock (to refuse their unlock), hence atomic.
    std::atomic<std::uint64_t> ownerThread_{0};
};

// Holds a uMutex for one scope.
class uMutexGuard {
  public:
    explicit uMutexGuard(uMutex& mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~uMutexGuard() { mutex_.Unlock(); }
    uMutexGuard(const uMutexGuard&) = delete;
    uMutexGuard& operator=(const uMutexGuard&) = delete;

  private:
    uMutex& mutex_;
};

} // namespace VEKO_KALM

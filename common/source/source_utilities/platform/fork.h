// The library's state across a fork() of the process. In the child only the forking thread
// runs: a lock that another thread held at the fork would stay held there for ever, and what
// that thread had under way would never end.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace VEKO_KALM {
namespace platform {

// A lock of the library that a fork must never catch held by another thread. A fork takes
// every ForkHeldLock in use before it (all of them at once, or, while one is held, none: it
// gives back what it took and tries again, so that no order among the locks is needed) and
// gives them back after it, in the parent and in the child. The thread that holds one may
// take it again (the times are counted); one that the forking thread itself holds (a module's
// constructor that forks while the loader's lock is held) is left as it is, and the child's
// only thread holds it. While a fork waits for the locks, a thread that holds none of them
// waits before it takes one (one that holds some goes on, and gives them back), so that
// threads taking them turn about cannot keep the fork from ever finding all of them free.
// Constant-initialised where the standard mutex is (POSIX); an object that owns one may be
// destroyed at any time (a lock that goes leaves the fork's list). On Windows, which has no fork,
// it is only a lock.
#ifdef _WIN32
#define ROVIKIF_FORK_HELD_LOCK_CONSTEXPR
#else
#define ROVIKIF_FORK_HELD_LOCK_CONSTEXPR constexpr
#endif
class ForkHeldLock {
  public:
    ROVIKIF_FORK_HELD_LOCK_CONSTEXPR ForkHeldLock() noexcept {}
    ~ForkHeldLock();
    ForkHeldLock(const ForkHeldLock&) = delete;
    ForkHeldLock& operator=(const ForkHeldLock&) = delete;

    void lock();
    bool try_lock();
    void unlock();

  private:
    // Puts the lock on the fork's list before its first use, takes it off when it goes.
    static void List(ForkHeldLock* lock);
    static void Unlist(ForkHeldLock* lock) noexcept;
    friend struct ForkHeldLocks;
    // Set by a fork that found a lock held; the calling thread then holds none of the locks.
    static std::atomic<bool> forkWaiting_;
    static void WaitWhileForkWaits() noexcept;

    std::mutex mutex_;
    // The holder's thread id (0 when free) and how often it holds the lock.
    std::atomic<std::uint32_t> owner_{0};
    unsigned depth_ = 0;
    std::atomic<bool> listed_{false};
    ForkHeldLock* previous_ = nullptr;
    ForkHeldLock* next_ = nullptr;
    bool heldForFork_ = false;
};

// Work for the child of a fork, run by its only thread once every ForkHeldLock is given back,
// with the id the forking thread had in the parent (CurrentThreadId() answers its new one).
// For the library's own state of threads that the child does not have; at most four of them,
// registered before any fork. Nothing runs on Windows.
void AfterForkInChild(void (*work)(std::uint32_t parentThreadId)) noexcept;

} // namespace platform
} // namespace VEKO_KALM

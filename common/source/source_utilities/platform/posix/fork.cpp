// The fork-held locks' list and the handlers that pthread_atfork runs around every fork of the
// process: before it, the forking thread takes every listed lock; after it, in the parent and
// in the child, it gives them back; in the child, the work registered for its only thread runs.
#include "../fork.h"

#include "../processes.h"
#include "thread_ids.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <mutex>

namespace VEKO_KALM {
namespace platform {

// The list of the locks in use, and what the handlers do with it.
struct ForkHeldLocks {
    // Locks are listed and unlisted, and a fork takes them, one at a time. Constant-initialised,
    // so that a lock of any static initialiser can be listed.
    static std::mutex listLock;
    static ForkHeldLock* first;
    // The forking thread's id, kept from before the fork for the handlers after it.
    static std::uint32_t forkingThread;

    // Gives back what the fork took; under listLock.
    static void GiveBack() {
        for (ForkHeldLock* lock = first; lock != nullptr; lock = lock->next_) {
            if (lock->heldForFork_) {
                lock->heldForFork_ = false;
                lock->mutex_.unlock();
            }
        }
    }

    // Takes every listed lock but those the forking thread holds already, or none; true with
    // listLock held, false without it.
    static bool TakeAll(std::uint32_t self) {
        listLock.lock();
        for (ForkHeldLock* lock = first; lock != nullptr; lock = lock->next_) {
            if (lock->owner_.load(std::memory_order_relaxed) == self)
                continue;
            if (!lock->mutex_.try_lock()) {
                GiveBack();
                listLock.unlock();
                return false;
            }
            lock->heldForFork_ = true;
        }
        return true;
    }

    static void Prepare() {
        const std::uint32_t self = CurrentThreadId();
        forkingThread = self;
        // A lock that is held now is given back soon: its holder may be waiting for another one
        // that this thread took, or for listLock, so this thread takes nothing while it waits;
        // meanwhile threads that hold none of the locks wait before they take one.
        for (unsigned rounds = 0; !TakeAll(self); ++rounds) {
            ForkHeldLock::forkWaiting_.store(true, std::memory_order_release);
            if (rounds < 64) {
                ::sched_yield();
            } else {
                const CancellationOff uncancelled;
                const timespec pause{0, 50000};
                ::nanosleep(&pause, nullptr);
            }
        }
    }

    static void Parent() {
        GiveBack();
        listLock.unlock();
        ForkHeldLock::forkWaiting_.store(false, std::memory_order_release);
    }

    static void Child();
};

std::mutex ForkHeldLocks::listLock;
ForkHeldLock* ForkHeldLocks::first = nullptr;
std::uint32_t ForkHeldLocks::forkingThread = 0;

namespace {

constexpr int kWorks = 4;
std::atomic<void (*)(std::uint32_t)> works[kWorks] = {};
std::atomic<int> workCount{0};

const int handlersRegistered =
    ::pthread_atfork(&ForkHeldLocks::Prepare, &ForkHeldLocks::Parent, &ForkHeldLocks::Child);

} // namespace

void ForkHeldLocks::Child() {
    // The thread has an id of its own here: every later question must get it.
    posix::ForgetThreadIdAfterFork();
    const std::uint32_t self = CurrentThreadId();
    for (ForkHeldLock* lock = first; lock != nullptr; lock = lock->next_) {
        if (lock->owner_.load(std::memory_order_relaxed) == forkingThread)
            lock->owner_.store(self, std::memory_order_relaxed);
    }
    GiveBack();
    listLock.unlock();
    ForkHeldLock::forkWaiting_.store(false, std::memory_order_release);
    const int count = workCount.load(std::memory_order_acquire);
    for (int i = 0; i < count && i < kWorks; ++i) {
        if (auto* work = works[i].load(std::memory_order_acquire))
            work(forkingThread);
    }
}

void ForkHeldLock::List(ForkHeldLock* lock) {
    const std::lock_guard<std::mutex> hold(ForkHeldLocks::listLock);
    if (lock->listed_.load(std::memory_order_relaxed))
        return;
    lock->previous_ = nullptr;
    lock->next_ = ForkHeldLocks::first;
    if (ForkHeldLocks::first != nullptr)
        ForkHeldLocks::first->previous_ = lock;
    ForkHeldLocks::first = lock;
    lock->listed_.store(true, std::memory_order_release);
}

void ForkHeldLock::Unlist(ForkHeldLock* lock) noexcept {
    const std::lock_guard<std::mutex> hold(ForkHeldLocks::listLock);
    if (lock->previous_ != nullptr)
        lock->previous_->next_ = lock->next_;
    else
        ForkHeldLocks::first = lock->next_;
    if (lock->next_ != nullptr)
        lock->next_->previous_ = lock->previous_;
    lock->listed_.store(false, std::memory_order_relaxed);
}

void AfterForkInChild(void (*work)(std::uint32_t)) noexcept {
    (void)handlersRegistered;
    const int at = workCount.load(std::memory_order_relaxed);
    if (at >= kWorks)
        return;
    works[at].store(work, std::memory_order_release);
    workCount.store(at + 1, std::memory_order_release);
}

} // namespace platform
} // namespace VEKO_KALM

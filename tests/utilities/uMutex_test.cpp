// uMutex: the recursive lock.
#include "uMutex.h"

#include "platform/processes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using VEKO_KALM::uMutex;

namespace {

std::uint64_t ThisThread() {
    return VEKO_KALM::platform::CurrentThreadId();
}

TEST(uMutex, FreshMutexRefusesAnUnlock) {
    uMutex mutex;
    EXPECT_FALSE(mutex.Unlock());
    EXPECT_EQ(mutex.GetLockCount(), 0);
    EXPECT_EQ(mutex.GetOwnerThread(), 0u);
}

TEST(uMutex, LockedTwiceIsReleasedByTwoUnlocks) {
    uMutex mutex;
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Lock());
    EXPECT_EQ(mutex.GetLockCount(), 2);
    EXPECT_EQ(mutex.GetOwnerThread(), ThisThread());

    EXPECT_TRUE(mutex.Unlock());
    EXPECT_EQ(mutex.GetLockCount(), 1);
    EXPECT_EQ(mutex.GetOwnerThread(), ThisThread());
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_EQ(mutex.GetLockCount(), 0);
    EXPECT_EQ(mutex.GetOwnerThread(), 0u);
    EXPECT_FALSE(mutex.Unlock());

    // Free again: another thread gets it (it would block for good otherwise).
    std::uint64_t otherOwner = 0;
    bool otherUnlocked = false;
    std::thread other([&] {
        mutex.Lock();
        otherOwner = mutex.GetOwnerThread();
        otherUnlocked = mutex.Unlock();
    });
    other.join();
    EXPECT_NE(otherOwner, 0u);
    EXPECT_NE(otherOwner, ThisThread());
    EXPECT_TRUE(otherUnlocked);
}

TEST(uMutex, AnotherThreadCannotUnlockTheHoldersLock) {
    uMutex mutex;
    mutex.Lock();
    bool foreignUnlock = true;
    std::thread other([&] { foreignUnlock = mutex.Unlock(); });
    other.join();
    EXPECT_FALSE(foreignUnlock);
    EXPECT_EQ(mutex.GetLockCount(), 1);
    EXPECT_EQ(mutex.GetOwnerThread(), ThisThread());
    EXPECT_TRUE(mutex.Unlock());
}

// Threads take the lock twice over, and meanwhile the others try to release it. The plain
// counter it guards comes out exact, and under ThreadSanitizer no access to it races.
TEST(uMutex, ContendedLockGivesEachThreadItsTurnAlone) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 2000;
    uMutex mutex;
    long counter = 0;
    std::atomic<int> wrongState{0};
    std::atomic<bool> start{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            while (!start.load())
                std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                if (mutex.Unlock())
                    ++wrongState;
                mutex.Lock();
                mutex.Lock();
                if (mutex.GetOwnerThread() != ThisThread() || mutex.GetLockCount() != 2)
                    ++wrongState;
                ++counter;
                mutex.Unlock();
                mutex.Unlock();
            }
        });
    start = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
    EXPECT_EQ(wrongState.load(), 0);
    EXPECT_EQ(mutex.GetLockCount(), 0);
    EXPECT_EQ(mutex.GetOwnerThread(), 0u);
}

} // namespace

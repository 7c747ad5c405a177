#include "uMutex.h"

#include <gtest/gtest.h>

#include <thread>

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

} // namespace

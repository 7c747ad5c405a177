// The platform's recursive lock.
#include "platform/lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform = VEKO_KALM::platform;

namespace {

TEST(PlatformLock, OneThreadEntersTwiceAndAnotherWaitsForBothLeaves) {
    platform::RecursiveLock lock;
    lock.Enter();
    lock.Enter();

    std::atomic<bool> otherHolds{false};
    std::thread other([&] {
        lock.Enter();
        otherHolds = true;
        lock.Leave();
    });

    lock.Leave();
    // Still held once: the other thread must not get in.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherHolds.load());
    lock.Leave();
    other.join();
    EXPECT_TRUE(otherHolds.load());
}

} // namespace

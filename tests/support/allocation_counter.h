// Counts the allocations of a test program through the global operator new, which the
// program replaces by linking rovikif_allocation_counter. On Linux the library's own
// allocations resolve to the replacement too; the Windows DLL carries its own runtime, whose
// allocations a host cannot see.
#pragma once

#include <gtest/gtest.h>

#include <functional>

namespace rovikif_test {

constexpr bool kLibraryAllocationsCounted =
#ifdef _WIN32
    false;
#else
    true;
#endif

// Allocations made so far, those not yet returned, and the bytes these hold (as asked for).
long long AllocationCount();
long long LiveAllocations();
long long LiveBytes();

// A test of what the library allocates: skipped where the library's allocations cannot be
// counted. Each check runs an action twice, the first time for what a process sets up once
// (the trace control, the environment's results), and measures the second.
template <typename Base = testing::Test> class CountingAllocations : public Base {
  protected:
    void SetUp() override {
        if (!kLibraryAllocationsCounted)
            GTEST_SKIP() << "the DLL's allocations do not reach the host's operator new";
        Base::SetUp();
    }

    // The second run allocates nothing at all.
    static void ExpectTheSecondAllocatesNothing(const std::function<void(int run)>& action) {
        action(1);
        const long long before = AllocationCount();
        action(2);
        EXPECT_EQ(AllocationCount(), before) << "allocations by the second run";
    }

    // The second run holds nothing afterwards: what it allocated it has returned.
    static void ExpectTheSecondHoldsNothing(const std::function<void(int run)>& action) {
        action(1);
        const long long before = LiveAllocations();
        action(2);
        EXPECT_EQ(LiveAllocations(), before) << "allocations the second run holds";
    }
};

} // namespace rovikif_test

// Counts the allocations of this test program through the global operator new, which the
// program replaces. On Linux the library's own allocations resolve to the replacement too;
// the Windows DLL carries its own runtime, whose allocations a host cannot see.
#pragma once

namespace rovikif_test {

constexpr bool kLibraryAllocationsCounted =
#ifdef _WIN32
    false;
#else
    true;
#endif

// Allocations made so far, and those not yet returned.
long long AllocationCount();
long long LiveAllocations();

} // namespace rovikif_test

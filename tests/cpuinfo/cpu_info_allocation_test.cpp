// Allocation failures while descriptors copy their labels. The test replaces the global
// allocation functions; on Linux the library's allocations resolve to them, while the
// Windows DLL carries its own runtime, which a host cannot make fail.
#include "descriptor_fields.h"
#include "rovikif/RovikCpuInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

using Veko::Kalm::Rovik::RovikCpuInfo;

namespace {
bool failAllocations = false;

// Makes every allocation fail while it lives.
struct FailingAllocations {
    FailingAllocations() { failAllocations = true; }
    ~FailingAllocations() { failAllocations = false; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};
} // namespace

void* operator new(std::size_t size) {
    if (!failAllocations) {
        if (void* memory = std::malloc(size == 0 ? 1 : size)) {
            return memory;
        }
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// Longer than any short-string buffer, so that copying it allocates.
const std::string kLongLabel = "a label long enough to need memory of its own";

class LabelAllocationFailure : public testing::Test {
  protected:
    void SetUp() override {
#if defined(_WIN32)
        GTEST_SKIP() << "the DLL's allocations do not reach the host's replacement";
#endif
    }
};

TEST_F(LabelAllocationFailure, AssignmentThrowsAndLeavesTheDescriptorUnchanged) {
    std::string shortLabel = "short";
    RovikCpuInfo target(1, 6, 4, 5, true, shortLabel); // type 6004, id 6400
    std::string longLabel = kLongLabel;
    const RovikCpuInfo source(2, 10, 3, 9, false, longLabel);
    {
        FailingAllocations failing;
        EXPECT_THROW(target = source, std::bad_alloc);
    }
    EXPECT_EQ(FieldsOf(target), (DescriptorFields{1, 6, 4, 6004, 5, true, "short"}));
    EXPECT_EQ(target.GetProcessorID(), 6400);
}

// The sanitizer build reports a leak if a failed constructor kept anything.
TEST_F(LabelAllocationFailure, ConstructorsThrow) {
    std::string longLabel = kLongLabel;
    const RovikCpuInfo source(1, 10, 3, 0, false, longLabel);
    FailingAllocations failing;
    EXPECT_THROW(RovikCpuInfo copy(source), std::bad_alloc);
    EXPECT_THROW(RovikCpuInfo made(1, 10, 3, 0, false, longLabel), std::bad_alloc);
}

} // namespace

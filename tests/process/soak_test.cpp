// A long run of system creations and releases over many ids, with forwarded calls in
// between, must leave the process as it found it: no memory that keeps growing and no
// module left loaded.
#include "rovikif/rovikif.h"

#include "process_footprint.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kIds = 100;
constexpr int kFullRun = 10000;
constexpr std::uint64_t kFullRunGrowthAllowed = 1 << 20;

// Instrumented runs pay many times over for every load: they run fewer cycles and allow
// proportionally less growth, so that a leak per cycle shows as in the full run.
int DefaultCycles() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 1000;
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return 1000;
#endif
#endif
    // valgrind preloads its own library into the programs it runs.
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::string(preload).find("vgpreload") != std::string::npos)
        return 300;
    return kFullRun;
#endif
}

// ROVIKIF_SOAK_CYCLES sets the number of cycles, at least one round over every id.
int SoakCycles() {
    const char* set = std::getenv("ROVIKIF_SOAK_CYCLES");
    const int cycles = set != nullptr && *set != '\0' ? std::atoi(set) : DefaultCycles();
    return std::max(cycles / kIds, 1) * kIds;
}

// One cycle per id: its creation, calls of several kinds (and one for an id that was never
// created), its release.
void Round(const std::string& entity) {
    char* text = nullptr;
    for (int id = 0; id < kIds; ++id)
        ASSERT_EQ(CreateSystem(id, entity, nullptr, nullptr, &text), 0) << id;
    for (int id = 0; id < kIds; ++id) {
        int size = 0;
        EXPECT_EQ(ReadCounterValue(id, 1, 2, nullptr, &text), 0);
        EXPECT_EQ(ResetSystem(id, &text), 0);
        EXPECT_EQ(ReleaseRovik(id, 3, true, &text), 0);
        EXPECT_EQ(BreakpointSizeIsRequired(id, &size, &text), 0);
        EXPECT_EQ(UpdateOnMemoryMapChange(id, &text), 0);
        EXPECT_EQ(ResetSystem(id + kIds, &text), 1);
    }
    for (int id = 0; id < kIds; ++id)
        ASSERT_EQ(ReleaseSystem(id, &text), id);
}

TEST(Soak, CreationsAndReleasesLeaveNoMemoryAndNoModuleBehind) {
    const int cycles = SoakCycles();
    const std::uint64_t allowed =
        std::max<std::uint64_t>(kFullRunGrowthAllowed * cycles / kFullRun, 64 << 10);
    const std::string entity = rovikif_test::EntityPath("entity_full");
    const int modulesAtStart = rovikif_test::LoadedModuleCount();

    Round(entity); // the warm-up: what the process keeps once (trace set-up, first loads)
    if (HasFatalFailure())
        return;
    const std::uint64_t memoryAfterWarmUp = rovikif_test::MemoryInUse();
    std::uint64_t highest = memoryAfterWarmUp;
    for (int done = kIds; done < cycles; done += kIds) {
        Round(entity);
        if (HasFatalFailure())
            return;
        highest = std::max(highest, rovikif_test::MemoryInUse());
    }
    const std::uint64_t memoryAtEnd = rovikif_test::MemoryInUse();

    RecordProperty("cycles", cycles);
    RecordProperty("memory_after_warm_up", std::to_string(memoryAfterWarmUp));
    RecordProperty("memory_highest", std::to_string(highest));
    RecordProperty("memory_at_end", std::to_string(memoryAtEnd));
    EXPECT_LE(highest - memoryAfterWarmUp, allowed);
    EXPECT_LE(memoryAtEnd > memoryAfterWarmUp ? memoryAtEnd - memoryAfterWarmUp
                                              : memoryAfterWarmUp - memoryAtEnd,
              allowed);
    EXPECT_EQ(rovikif_test::LoadedModuleCount(), modulesAtStart);
}

} // namespace

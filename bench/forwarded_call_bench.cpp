// The forwarded call, ReadCounterValue on created systems, against the shortest path that
// does the same work: find the system's module in an ordered map, look the entry point up
// by name in it, call it. A pointer looked up once shows what the call alone costs.
//
// Options: --systems=N creates systems 1 to N (default 1); --trace-level=unset|0|1 is the
// trace level the systems are created at (default unset); --trace-calls=1 sets
// ROVIKIF_TRACE_CALLS=1 for the process; --scaling=yes runs the calls from
// 1, 2, 4 and 8 threads instead (distinct systems and one shared), on threads started anew for
// each timed slice; --count=N makes N calls through
// each path without the benchmark library, for counting their instructions. The same-id benchmarks
// call system 1, the random-id ones (with more than one system) a fixed random sequence of ids. The
// bytes per created system of the library and of the floor are reported in the context as
// library_bytes_per_system and floor_bytes_per_system. --unknown-ids=N calls ReadCounterValue
// once on each of N ids never created, before the benchmarks, and reports the heap bytes each
// id left behind as library_bytes_per_unknown_id.
#include "bench_support.h"

#include "rovikif/rovikif.h"
#include "rovikif/rovikif_entity.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

using rovikif_bench::Fail;

namespace {

constexpr int kSameId = 1;
constexpr std::size_t kRandomSequenceLength = std::size_t{1} << 17;

std::map<int, void*> floorModules;
std::vector<int> randomIds;

// The floor of a forwarded call; kept out of line like a call into the library.
__attribute__((noinline)) int FloorReadCounterValue(int systemId, int counter, int part,
                                                    void* value, char** errorText) {
    *errorText = nullptr;
    const auto found = floorModules.find(systemId);
    if (found == floorModules.end())
        return 0;
    const auto entryPoint = reinterpret_cast<RovikEntity_ReadCounterValue_fn>(
        ::dlsym(found->second, "ReadCounterValue"));
    if (entryPoint == nullptr)
        return 0;
    return entryPoint(systemId, counter, part, value, errorText);
}

std::size_t AllocatedBytes() {
    return mallinfo2().uordblks;
}

// Creates systems 1 to count in the library; returns the heap bytes each system after the
// first one added (the first also sets up the trace state of the process).
double CreateLibrarySystems(int count) {
    const std::string path = rovikif_bench::EntityPath();
    std::size_t afterFirst = 0;
    for (int id = 1; id <= count; ++id) {
        char* errorText = nullptr;
        if (CreateSystem(id, path, nullptr, nullptr, &errorText) != 0 || errorText != nullptr)
            Fail("CreateSystem failed for " + path);
        if (id == 1)
            afterFirst = AllocatedBytes();
    }
    return count > 1 ? static_cast<double>(AllocatedBytes() - afterFirst) / (count - 1) : 0.0;
}

// The floor's systems: the module loaded once per system, its handle in the ordered map.
double CreateFloorSystems(int count) {
    std::size_t afterFirst = 0;
    for (int id = 1; id <= count; ++id) {
        void* module = ::dlopen(rovikif_bench::EntityPath(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            Fail(::dlerror());
        floorModules.emplace(id, module);
        if (id == 1)
            afterFirst = AllocatedBytes();
    }
    return count > 1 ? static_cast<double>(AllocatedBytes() - afterFirst) / (count - 1) : 0.0;
}

template <typename Call> void SameId(benchmark::State& state, Call call) {
    int value = 0;
    char* errorText = nullptr;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(kSameId, 1, 0, &value, &errorText));
        benchmark::ClobberMemory();
    }
}

template <typename Call> void RandomIds(benchmark::State& state, Call call) {
    int value = 0;
    char* errorText = nullptr;
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(randomIds[next], 1, 0, &value, &errorText));
        benchmark::ClobberMemory();
        next = (next + 1) & (kRandomSequenceLength - 1);
    }
}

void LibrarySameId(benchmark::State& state) {
    SameId(state, ReadCounterValue);
}
void FloorSameId(benchmark::State& state) {
    SameId(state, FloorReadCounterValue);
}
void CachedPointerSameId(benchmark::State& state) {
    const auto entryPoint = reinterpret_cast<RovikEntity_ReadCounterValue_fn>(
        ::dlsym(floorModules.at(kSameId), "ReadCounterValue"));
    SameId(state, entryPoint);
}
void LibraryRandomIds(benchmark::State& state) {
    RandomIds(state, ReadCounterValue);
}
void FloorRandomIds(benchmark::State& state) {
    RandomIds(state, FloorReadCounterValue);
}

// Calls from several threads at once, on threads started anew for every timed slice, as a
// host's threads come and go: each slice's threads take over the records that the last
// slice's left behind, wherever those lie in memory. Each thread calls on a system of its own
// (distinct) or all on system 1 (shared); for context, each calls the module's entry point
// through a pointer looked up once, which shares nothing and shows how this machine's cores
// scale by themselves. A slice is timed from the moment all its threads have made their first
// call (their records claimed) until the last one's last call. Calls per second per thread
// against one thread's are the scaling.
constexpr long kCallsPerSlice = 100000;

// The paths of the slices: ReadCounterValue on each thread's own system or on one shared
// system, through the library or a pointer cached once; and ReleaseRovik, whose row's first
// entry point the module lacks (it has only the older form), so that every call's look-up
// fails once: that must not make the threads wait for each other.
enum class SlicePath {
    kLibraryDistinct,
    kLibraryShared,
    kCachedPointer,
    kFallbackDistinct,
    kFallbackShared
};

int CallOnce(SlicePath path, int systemId, RovikEntity_ReadCounterValue_fn cached, int& value,
             char*& errorText) {
    switch (path) {
    case SlicePath::kCachedPointer:
        return cached(systemId, 1, 0, &value, &errorText);
    case SlicePath::kFallbackDistinct:
    case SlicePath::kFallbackShared:
        return ReleaseRovik(systemId, 0, false, &errorText);
    default:
        return ReadCounterValue(systemId, 1, 0, &value, &errorText);
    }
}

void Slices(benchmark::State& state, SlicePath path) {
    const int threads = static_cast<int>(state.range(0));
    const auto cached = reinterpret_cast<RovikEntity_ReadCounterValue_fn>(
        ::dlsym(floorModules.at(kSameId), "ReadCounterValue"));
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<Clock::time_point> ends(static_cast<std::size_t>(threads));
        std::vector<std::thread> slice;
        for (int t = 0; t < threads; ++t) {
            slice.emplace_back([&, t] {
                const bool distinct =
                    path == SlicePath::kLibraryDistinct || path == SlicePath::kFallbackDistinct;
                const int systemId = distinct ? t + 1 : kSameId;
                int value = 0;
                char* errorText = nullptr;
                CallOnce(path, systemId, cached, value, errorText);
                ready.fetch_add(1);
                while (!go.load(std::memory_order_acquire))
                    ;
                for (long i = 0; i < kCallsPerSlice; ++i) {
                    benchmark::DoNotOptimize(CallOnce(path, systemId, cached, value, errorText));
                    benchmark::ClobberMemory();
                }
                ends[static_cast<std::size_t>(t)] = Clock::now();
            });
        }
        while (ready.load() < threads)
            std::this_thread::yield();
        const Clock::time_point start = Clock::now();
        go.store(true, std::memory_order_release);
        for (std::thread& thread : slice)
            thread.join();
        const Clock::time_point end = *std::max_element(ends.begin(), ends.end());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetItemsProcessed(state.iterations() * threads * kCallsPerSlice);
}

// The heap bytes that one call on each of `count` ids never created leaves behind, per id.
double CallIdsNeverCreated(int systems, int count) {
    const std::size_t before = AllocatedBytes();
    int value = 0;
    char* errorText = nullptr;
    for (int id = systems + 1; id <= systems + count; ++id) {
        if (ReadCounterValue(id, 1, 0, &value, &errorText) != 0 || errorText == nullptr)
            Fail("a call on an id never created is not answered as such");
    }
    return (static_cast<double>(AllocatedBytes()) - static_cast<double>(before)) / count;
}

// Both paths must give the module's answer, or the figures compare different work.
void CheckAnswers(int count) {
    for (int id : {1, count}) {
        int libraryValue = -1;
        int floorValue = -2;
        char* errorText = nullptr;
        ReadCounterValue(id, 1, 0, &libraryValue, &errorText);
        FloorReadCounterValue(id, 1, 0, &floorValue, &errorText);
        if (libraryValue != id + 1 || floorValue != id + 1)
            Fail("the library and the floor do not reach the module");
    }
}

} // namespace

// The same-id calls alone, for counting their instructions (bench/instructions.sh): one
// function per path, so that callgrind can collect inside each.
extern "C" __attribute__((noinline)) int CountedLibraryCalls(long count) {
    int value = 0;
    char* errorText = nullptr;
    int results = 0;
    for (long i = 0; i < count; ++i)
        results += ReadCounterValue(kSameId, 1, 0, &value, &errorText);
    return results;
}

extern "C" __attribute__((noinline)) int CountedFloorCalls(long count) {
    int value = 0;
    char* errorText = nullptr;
    int results = 0;
    for (long i = 0; i < count; ++i)
        results += FloorReadCounterValue(kSameId, 1, 0, &value, &errorText);
    return results;
}

int main(int argc, char** argv) {
    const int systems = std::stoi(rovikif_bench::TakeOption(argc, argv, "systems", "1"));
    const std::string level = rovikif_bench::TakeOption(argc, argv, "trace-level", "unset");
    const long counted = std::stol(rovikif_bench::TakeOption(argc, argv, "count", "0"));
    const bool scaling = rovikif_bench::TakeOption(argc, argv, "scaling", "no") == "yes";
    const bool traceCalls = rovikif_bench::TakeOption(argc, argv, "trace-calls", "0") == "1";
    const int unknownIds = std::stoi(rovikif_bench::TakeOption(argc, argv, "unknown-ids", "0"));
    if (systems < 1)
        Fail("--systems must be at least 1");
    if (unknownIds < 0)
        Fail("--unknown-ids must not be negative");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    rovikif_bench::TempDirectory profile;
    rovikif_bench::SetTraceEnvironment(profile.Path(), level, traceCalls);
    const double libraryBytes = CreateLibrarySystems(systems);
    const double floorBytes = CreateFloorSystems(systems);
    CheckAnswers(systems);
    const double unknownIdBytes = unknownIds > 0 ? CallIdsNeverCreated(systems, unknownIds) : 0;
    if (counted > 0)
        return CountedLibraryCalls(counted) + CountedFloorCalls(counted) != 0 ? 2 : 0;

    std::mt19937 generator(12345);
    std::uniform_int_distribution<int> anyId(1, systems);
    randomIds.resize(kRandomSequenceLength);
    for (int& id : randomIds)
        id = anyId(generator);

    benchmark::AddCustomContext("systems", std::to_string(systems));
    benchmark::AddCustomContext("trace_level", level);
    benchmark::AddCustomContext("trace_calls", traceCalls ? "1" : "unset");
    if (unknownIds > 0) {
        benchmark::AddCustomContext("unknown_ids", std::to_string(unknownIds));
        benchmark::AddCustomContext("library_bytes_per_unknown_id", std::to_string(unknownIdBytes));
    }
    if (systems > 1) {
        benchmark::AddCustomContext("library_bytes_per_system", std::to_string(libraryBytes));
        benchmark::AddCustomContext("floor_bytes_per_system", std::to_string(floorBytes));
    }

    if (scaling) {
        if (systems < 8)
            Fail("--scaling=yes needs --systems=8 or more");
        for (const int threads : {1, 2, 4, 8}) {
            benchmark::RegisterBenchmark("threads/library/distinct", Slices,
                                         SlicePath::kLibraryDistinct)
                ->Arg(threads)
                ->UseManualTime();
            benchmark::RegisterBenchmark("threads/library/shared", Slices,
                                         SlicePath::kLibraryShared)
                ->Arg(threads)
                ->UseManualTime();
            benchmark::RegisterBenchmark("threads/cached_pointer/distinct", Slices,
                                         SlicePath::kCachedPointer)
                ->Arg(threads)
                ->UseManualTime();
            benchmark::RegisterBenchmark("threads/fallback/distinct", Slices,
                                         SlicePath::kFallbackDistinct)
                ->Arg(threads)
                ->UseManualTime();
            benchmark::RegisterBenchmark("threads/fallback/shared", Slices,
                                         SlicePath::kFallbackShared)
                ->Arg(threads)
                ->UseManualTime();
        }
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    benchmark::RegisterBenchmark("call/library/same_id", LibrarySameId);
    benchmark::RegisterBenchmark("call/floor/same_id", FloorSameId);
    benchmark::RegisterBenchmark("call/cached_pointer/same_id", CachedPointerSameId);
    if (systems > 1) {
        benchmark::RegisterBenchmark("call/library/random_ids", LibraryRandomIds);
        benchmark::RegisterBenchmark("call/floor/random_ids", FloorRandomIds);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The systems stay created: the process ends here, as a host's would.
    return 0;
}

// The system lifecycle, CreateSystem and ReleaseSystem of one system with tracing unset,
// against the shortest path that does the same work: load the module, look its CreateSystem
// up and call it, look its ReleaseSystem up and call it, unload the module. Nothing else in
// the process holds the module, so both paths load and unload it every time.
#include "bench_support.h"

#include "rovikif/rovikif.h"
#include "rovikif/rovikif_entity.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <string>

using rovikif_bench::Fail;

namespace {

constexpr int kSystemId = 7;

int LibraryLifecycle(const std::string& path) {
    char* errorText = nullptr;
    const int created = CreateSystem(kSystemId, path, nullptr, nullptr, &errorText);
    const int released = ReleaseSystem(kSystemId, &errorText);
    return created + released;
}

int FloorLifecycle(const char* path) {
    char* errorText = nullptr;
    void* module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return -1;
    int result = -1;
    const auto create =
        reinterpret_cast<RovikEntity_CreateSystem_fn>(::dlsym(module, "CreateSystem"));
    if (create != nullptr && create(kSystemId, nullptr, nullptr, &errorText) == 0) {
        const auto release =
            reinterpret_cast<RovikEntity_ReleaseSystem_fn>(::dlsym(module, "ReleaseSystem"));
        result = release != nullptr && release(kSystemId, &errorText) >= 0 ? kSystemId : -1;
    }
    ::dlclose(module);
    return result;
}

void Library(benchmark::State& state) {
    const std::string path = rovikif_bench::EntityPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(LibraryLifecycle(path));
}

void Floor(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(FloorLifecycle(rovikif_bench::EntityPath()));
}

bool ModuleIsLoaded() {
    void* module = ::dlopen(rovikif_bench::EntityPath(), RTLD_NOW | RTLD_NOLOAD);
    if (module != nullptr)
        ::dlclose(module);
    return module != nullptr;
}

// Both paths succeed and leave the module unloaded, or the figures compare different work.
void CheckBothPaths() {
    if (LibraryLifecycle(rovikif_bench::EntityPath()) != kSystemId || ModuleIsLoaded())
        Fail("the library's lifecycle fails or keeps the module loaded");
    if (FloorLifecycle(rovikif_bench::EntityPath()) != kSystemId || ModuleIsLoaded())
        Fail("the floor's lifecycle fails or keeps the module loaded");
}

} // namespace

// The lifecycles alone, for counting their instructions (bench/instructions.sh).
extern "C" __attribute__((noinline)) int CountedLibraryLifecycles(long count) {
    const std::string path = rovikif_bench::EntityPath();
    int failures = 0;
    for (long i = 0; i < count; ++i)
        failures += LibraryLifecycle(path) != kSystemId;
    return failures;
}

extern "C" __attribute__((noinline)) int CountedFloorLifecycles(long count) {
    int failures = 0;
    for (long i = 0; i < count; ++i)
        failures += FloorLifecycle(rovikif_bench::EntityPath()) != kSystemId;
    return failures;
}

// --count=N runs N lifecycles through each path without the benchmark library.
int main(int argc, char** argv) {
    const long counted = std::stol(rovikif_bench::TakeOption(argc, argv, "count", "0"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    rovikif_bench::TempDirectory profile;
    rovikif_bench::SetTraceEnvironment(profile.Path(), "unset");
    CheckBothPaths();
    if (counted > 0)
        return CountedLibraryLifecycles(counted) + CountedFloorLifecycles(counted) != 0 ? 2 : 0;

    benchmark::RegisterBenchmark("lifecycle/library", Library);
    benchmark::RegisterBenchmark("lifecycle/floor", Floor);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

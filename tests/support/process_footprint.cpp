// What the process holds: its memory in use and its loaded modules.
#include "process_footprint.h"

#include "test_support.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first.
#include <psapi.h>
#include <tlhelp32.h>
#else
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>
#endif

namespace rovikif_test {

#ifdef _WIN32

std::uint64_t MemoryInUse() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    // PrivateUsage exists only in the extended structure, so its size is passed along with the
    // cast pointer. A failed query reads as 0.
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(),
                                reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                sizeof counters))
        return 0;
    return counters.PrivateUsage;
}

int LoadedModuleCount() {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    // No real count is -1, so a failure stands apart.
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    MODULEENTRY32 entry{};
    // Module32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Module32First(snapshot, &entry); more;
         more = ::Module32Next(snapshot, &entry))
        ++count;
    ::CloseHandle(snapshot);
    return count;
}

bool ModuleIsLoaded(const std::string& hostPath) {
    // This lookup adds no reference, so there is nothing to give back.
    return ::GetModuleHandleA(hostPath.c_str()) != nullptr;
}

std::string NativeBuildPath(const std::string& path) {
    const std::string converted = Backslashed(path);
    // A path with a drive letter stays as it is, while "\build\a" becomes "Z:\build\a".
    return converted.size() > 1 && converted[1] == ':' ? converted : "Z:" + converted;
}

#else

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ROVIKIF_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ROVIKIF_TEST_SANITIZED 1
#endif
#endif

#ifdef ROVIKIF_TEST_SANITIZED
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

std::uint64_t MemoryInUse() {
#ifdef ROVIKIF_TEST_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    // mallinfo rather than mallinfo2: valgrind answers only the former for its allocator.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const struct mallinfo heap = ::mallinfo();
#pragma GCC diagnostic pop
    // The fields are ints: 3000000000 bytes show as -1294967296, and the cast to unsigned restores
    // them. Widening the first term keeps the sum from wrapping at 32 bits.
    return static_cast<std::uint64_t>(static_cast<unsigned>(heap.uordblks)) +
           static_cast<unsigned>(heap.hblkhd);
#endif
}

int LoadedModuleCount() {
    int count = 0;
    ::dl_iterate_phdr(
        [](dl_phdr_info*, std::size_t, void* data) {
            ++*static_cast<int*>(data);
            // Any other value would end the walk at the first module.
            return 0;
        },
        &count);
    return count;
}

bool ModuleIsLoaded(const std::string& hostPath) {
    // RTLD_NOLOAD yields a handle only for a module already loaded, but it does add a reference.
    // Without the dlclose below, this check would itself keep the module loaded.
    void* handle = ::dlopen(NativeFile(hostPath).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}

std::string NativeBuildPath(const std::string& path) {
    return path;
}

#endif

} // namespace rovikif_test

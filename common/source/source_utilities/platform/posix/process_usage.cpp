// What the process holds, on POSIX: the heap from a sanitizer's count or glibc's mallinfo2,
// descriptors and threads from /proc/self.
#include "../process_usage.h"

#include <dirent.h>
#include <malloc.h>

#include <cstddef>
#include <cstdlib>
#include <string>

// The sanitizers' runtimes count the bytes they hand out; without one the name is null.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace VEKO_KALM {
namespace platform {

namespace {

// The numeric entries of a directory of /proc, each passed to `each`; -1 when it cannot be
// read.
template <typename Each> long NumberedEntries(const char* directory, Each each) {
    DIR* listing = ::opendir(directory);
    if (listing == nullptr)
        return -1;
    long count = 0;
    while (const dirent* entry = ::readdir(listing)) {
        char* end = nullptr;
        const unsigned long number = std::strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        ++count;
        each(number);
    }
    ::closedir(listing);
    return count;
}

} // namespace

ProcessUsage CurrentProcessUsage() {
    ProcessUsage usage;
    if (__sanitizer_get_current_allocated_bytes != nullptr) {
        usage.heapKnown = true;
        usage.heapBytes = __sanitizer_get_current_allocated_bytes();
    } else {
        const struct mallinfo2 info = ::mallinfo2();
        usage.heapKnown = true;
        usage.heapBytes = info.uordblks + info.hblkhd;
    }
    // The listing's own descriptor is counted while it reads.
    const long descriptors = NumberedEntries("/proc/self/fd", [](unsigned long) {});
    usage.descriptors = descriptors < 0 ? -1 : descriptors - 1;
    usage.threads = NumberedEntries("/proc/self/task", [](unsigned long) {});
    return usage;
}

std::vector<std::uint32_t> ProcessThreadIds() {
    std::vector<std::uint32_t> ids;
    NumberedEntries("/proc/self/task",
                    [&](unsigned long id) { ids.push_back(static_cast<std::uint32_t>(id)); });
    return ids;
}

} // namespace platform
} // namespace VEKO_KALM

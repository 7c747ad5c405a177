// What the process holds, on Windows: the busy blocks of its heaps (HeapWalk), its handle
// count, and its threads from a Toolhelp snapshot.
#include "../process_usage.h"

#include <windows.h>

#include <tlhelp32.h>

namespace VEKO_KALM {
namespace platform {

namespace {

bool HeapBytesInUse(std::uint64_t& bytes) {
    HANDLE heaps[256];
    const DWORD count = ::GetProcessHeaps(256, heaps);
    // GetProcessHeaps returns the full number of heaps even when the array is too small: 300 heaps
    // give 300, and the array is then unusable. The output stays unwritten.
    if (count == 0 || count > 256)
        return false;
    bytes = 0;
    for (DWORD i = 0; i < count; ++i) {
        // A heap that cannot be locked is left out of the sum, and the result still counts as
        // known. The lock keeps other threads from changing the heap during the walk.
        if (!::HeapLock(heaps[i]))
            continue;
        // The zeroed entry, with its null lpData, makes HeapWalk start at the heap's first
        // element.
        PROCESS_HEAP_ENTRY entry{};
        while (::HeapWalk(heaps[i], &entry)) {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
                bytes += entry.cbData;
        }
        ::HeapUnlock(heaps[i]);
    }
    return true;
}

// A thread snapshot covers the whole system whatever process id is passed, so threads are filtered
// by owner. Returns how many were visited, or -1 without a snapshot.
template <typename Each> long EachThread(Each each) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD self = ::GetCurrentProcessId();
    THREADENTRY32 entry;
    entry.dwSize = sizeof(entry);
    long count = 0;
    for (BOOL more = ::Thread32First(snapshot, &entry); more;
         more = ::Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == self) {
            ++count;
            each(entry.th32ThreadID);
        }
        entry.dwSize = sizeof(entry);
    }
    ::CloseHandle(snapshot);
    return count;
}

} // namespace

ProcessUsage CurrentProcessUsage() {
    ProcessUsage usage;
    usage.heapKnown = HeapBytesInUse(usage.heapBytes);
    DWORD handles = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &handles))
        usage.descriptors = static_cast<long>(handles);
    usage.threads = EachThread([](DWORD) {});
    return usage;
}

std::vector<std::uint32_t> ProcessThreadIds() {
    std::vector<std::uint32_t> ids;
    // The returned count is dropped, so a failed snapshot gives an empty list.
    EachThread([&](DWORD id) { ids.push_back(id); });
    return ids;
}

} // namespace platform
} // namespace VEKO_KALM

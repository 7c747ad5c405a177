// The process and thread ids and the process list on Windows.
#include "../processes.h"

#include <windows.h>

#include <tlhelp32.h>

namespace VEKO_KALM {
namespace platform {

std::uint32_t CurrentProcessId() {
    return ::GetCurrentProcessId();
}

std::uint32_t CurrentThreadId() {
    return ::GetCurrentThreadId();
}

// Unavailable means that no snapshot could be taken, which says nothing about the process;
// NotListed means that the walk ended without meeting the id.
ProcessListing FindProcess(std::uint32_t processId) {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return ProcessListing::Unavailable;
    PROCESSENTRY32 entry;
    // Process32First fails unless dwSize holds the structure's size beforehand.
    entry.dwSize = sizeof(entry);
    ProcessListing result = ProcessListing::NotListed;
    for (BOOL more = ::Process32First(snapshot, &entry); more;
         more = ::Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == processId) {
            result = ProcessListing::Listed;
            // Leaves only the loop, so that the snapshot handle is still closed below.
            break;
        }
        entry.dwSize = sizeof(entry);
    }
    ::CloseHandle(snapshot);
    return result;
}

} // namespace platform
} // namespace VEKO_KALM

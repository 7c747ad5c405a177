// Threads of this process: whether one runs, the process-wide memory barrier, and the
// cancellation that Windows does not have.
#include "../processes.h"

#include <windows.h>

namespace VEKO_KALM {
namespace platform {

namespace {

// Wine's FlushProcessWriteBuffers is a stub that does nothing: under Wine the threads fence
// themselves.
bool RunsUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace

bool ThreadIsRunning(std::uint32_t threadId) {
    const HANDLE thread = ::OpenThread(SYNCHRONIZE, FALSE, threadId);
    if (thread == nullptr)
        return false;
    const bool running = ::WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
    ::CloseHandle(thread);
    return running;
}

bool ProcessWideBarrierWorks(std::uint32_t& refusal) {
    refusal = 0;
    return !RunsUnderWine();
}

bool ProcessWideBarrier(std::uint32_t& refusal) {
    refusal = 0;
    ::FlushProcessWriteBuffers();
    return true;
}

bool FallbackProcessWideBarrier() {
    ::FlushProcessWriteBuffers();
    return true;
}

// Windows cancels no thread.
CancellationOff::CancellationOff() noexcept {}
CancellationOff::~CancellationOff() {}

} // namespace platform
} // namespace VEKO_KALM

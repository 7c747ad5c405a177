// Processes and threads: the ids of the calling process and thread, whether a process or a
// thread is running, the barrier that orders every thread of the process, and a thread's
// cancellation held off.
#pragma once

#include <cstdint>

namespace VEKO_KALM {
namespace platform {

std::uint32_t CurrentProcessId();
std::uint32_t CurrentThreadId();

// Outcome of a walk over the system's process list.
enum class ProcessListing { Listed, NotListed, Unavailable };

// Walks the system's process list (a Toolhelp snapshot on Windows) looking for the id.
ProcessListing FindProcess(std::uint32_t processId);

// Whether a thread of this process with the id is running. A thread that has ended may
// still be reported running when a new thread took its id.
bool ThreadIsRunning(std::uint32_t threadId);

// Makes every thread of the process pass a full memory barrier before it returns
// (membarrier on Linux, FlushProcessWriteBuffers on Windows), so that a thread whose reads
// and writes are ordered only against the compiler is ordered against the caller. Works
// tells whether the system can (not an old kernel; not Wine, where the call does nothing):
// otherwise the threads must fence themselves. It keeps no state and takes no lock: threads
// that ask at once each get the same answer.
bool ProcessWideBarrierWorks();
void ProcessWideBarrier();

// While one lives, pthread_cancel does not act on the calling thread: a cancel that comes
// meanwhile acts at the thread's first cancellation point after it. For work that must not be
// cut off half done (the library's own waits, a trace record, a module's load or unload).
// Nothing on Windows, which cancels no thread.
class CancellationOff {
  public:
    CancellationOff() noexcept;
    ~CancellationOff();
    CancellationOff(const CancellationOff&) = delete;
    CancellationOff& operator=(const CancellationOff&) = delete;

  private:
    int previous_ = 0;
};

} // namespace platform
} // namespace VEKO_KALM

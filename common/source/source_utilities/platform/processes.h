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

// The process-wide barrier: every thread of the process passes a full memory barrier before
// the call returns (membarrier's MEMBARRIER_CMD_PRIVATE_EXPEDITED on Linux,
// FlushProcessWriteBuffers on Windows), so that a thread whose reads and writes are ordered
// only against the compiler is ordered against the caller.
//
// ProcessWideBarrierWorks registers the process for it and makes one barrier: false when the
// system has none (an old kernel; Wine, where the call does nothing) or refuses it (a sandbox
// may let the query and the registration through and still refuse the barrier), with the
// system's error number in `refusal` (0 when there is nothing to report: Wine). It keeps no
// state and takes no lock: threads that ask at once each get the same answer.
bool ProcessWideBarrierWorks(std::uint32_t& refusal);
// One barrier; false when the system refused it (error number in `refusal`).
bool ProcessWideBarrier(std::uint32_t& refusal);
// A barrier that does not need the system's barrier call, for one that it refused:
// MEMBARRIER_CMD_GLOBAL where the system lets it through, else (x86) a change of protection
// of a page of the library's own, for which the kernel interrupts every core that runs a
// thread of the process. Slow (milliseconds); false when neither can be made.
bool FallbackProcessWideBarrier();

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

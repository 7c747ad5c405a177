// Threads of this process: whether one runs, the process-wide memory barrier and its
// fallback, and cancellation held off.
#include "../processes.h"

#include "../fork.h"

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace VEKO_KALM {
namespace platform {

namespace {

// 0, or the error number of the refusal.
std::uint32_t Membarrier(int command) {
    if (::syscall(__NR_membarrier, command, 0, 0) >= 0)
        return 0;
    return errno != 0 ? static_cast<std::uint32_t>(errno) : static_cast<std::uint32_t>(ENOSYS);
}

#if defined(__x86_64__) || defined(__i386__)
// A page of the library's own whose protection the fallback barrier changes. A written page
// that loses its write permission must lose its translation on every core that may hold it:
// on x86 the kernel sends an interrupt to each core that runs a thread of the process and
// waits until each has taken it; an interrupt drains the core's store buffer, and what the
// core reads after it is read after everything made visible before. Other architectures flush
// translations without interrupting the cores, so there the page orders nothing.
std::atomic<void*> interruptPage{nullptr};
ForkHeldLock& InterruptLock() {
    static auto* lock = new ForkHeldLock; // used until the process ends
    return *lock;
}

void* InterruptPage() {
    void* page = interruptPage.load(std::memory_order_acquire);
    if (page != nullptr)
        return page;
    void* made = ::mmap(nullptr, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)),
                        PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (made == MAP_FAILED)
        return nullptr;
    if (interruptPage.compare_exchange_strong(page, made))
        return made;
    ::munmap(made, static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
    return page;
}

bool InterruptEveryCore() {
    void* const page = InterruptPage();
    if (page == nullptr)
        return false;
    const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // One change at a time: a second one while the page is already read-only flushes nothing.
    const std::lock_guard<ForkHeldLock> hold(InterruptLock());
    if (::mprotect(page, size, PROT_READ | PROT_WRITE) != 0)
        return false;
    static_cast<std::atomic<int>*>(page)->fetch_add(1);
    return ::mprotect(page, size, PROT_READ) == 0;
}
#else
bool InterruptEveryCore() {
    return false;
}
#endif

} // namespace

bool ThreadIsRunning(std::uint32_t threadId) {
    return ::syscall(SYS_tgkill, ::getpid(), static_cast<pid_t>(threadId), 0) == 0 ||
           errno == EPERM;
}

bool ProcessWideBarrierWorks(std::uint32_t& refusal) {
    const long supported = ::syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (supported < 0) {
        refusal = errno != 0 ? static_cast<std::uint32_t>(errno) : ENOSYS;
        return false;
    }
    if ((supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) {
        refusal = ENOSYS;
        return false;
    }
    // Registering again is harmless; the barrier itself is what a sandbox may still refuse.
    refusal = Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED);
    if (refusal == 0)
        refusal = Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
    return refusal == 0;
}

bool ProcessWideBarrier(std::uint32_t& refusal) {
    refusal = Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
    return refusal == 0;
}

bool FallbackProcessWideBarrier() {
    return Membarrier(MEMBARRIER_CMD_GLOBAL) == 0 || InterruptEveryCore();
}

CancellationOff::CancellationOff() noexcept {
    ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_);
}

CancellationOff::~CancellationOff() {
    ::pthread_setcancelstate(previous_, nullptr);
}

} // namespace platform
} // namespace VEKO_KALM

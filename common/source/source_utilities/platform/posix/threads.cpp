// Threads of this process: whether one runs, the process-wide memory barrier, and
// cancellation held off.
#include "../processes.h"

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace VEKO_KALM {
namespace platform {

namespace {

int Membarrier(int command) {
    return static_cast<int>(::syscall(__NR_membarrier, command, 0, 0));
}

} // namespace

bool ThreadIsRunning(std::uint32_t threadId) {
    return ::syscall(SYS_tgkill, ::getpid(), static_cast<pid_t>(threadId), 0) == 0 ||
           errno == EPERM;
}

// Registering again is harmless, so each call registers.
bool ProcessWideBarrierWorks() {
    const int supported = Membarrier(MEMBARRIER_CMD_QUERY);
    return supported >= 0 && (supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
           Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

void ProcessWideBarrier() {
    Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED);
}

CancellationOff::CancellationOff() noexcept {
    ::pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous_);
}

CancellationOff::~CancellationOff() {
    ::pthread_setcancelstate(previous_, nullptr);
}

} // namespace platform
} // namespace VEKO_KALM

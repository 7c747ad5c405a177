// The POSIX layer's cache of the calling thread's id (processes.cpp), for the fork handlers.
#pragma once

namespace VEKO_KALM {
namespace platform {
namespace posix {

// Forgets the id cached for the calling thread: a forked child's only thread has an id of its
// own, which the next CurrentThreadId() asks the kernel for.
void ForgetThreadIdAfterFork();

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM

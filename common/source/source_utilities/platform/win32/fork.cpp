// Windows has no fork: a fork-held lock is only a lock, and no work waits for a child.
#include "../fork.h"

namespace VEKO_KALM {
namespace platform {

void ForkHeldLock::List(ForkHeldLock* lock) {
    lock->listed_.store(true, std::memory_order_relaxed);
}

void ForkHeldLock::Unlist(ForkHeldLock*) noexcept {}

void AfterForkInChild(void (*)(std::uint32_t)) noexcept {}

} // namespace platform
} // namespace VEKO_KALM

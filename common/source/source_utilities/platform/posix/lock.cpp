// The recursive lock on POSIX: a fork-held lock, which its holder may take again and which a
// fork of the process never catches held by another thread.
#include "../lock.h"

#include "../fork.h"

#include <new>

namespace VEKO_KALM {
namespace platform {

static_assert(sizeof(ForkHeldLock) <= 96, "RecursiveLock storage too small");

namespace {
ForkHeldLock* Lock(unsigned char* storage) {
    return std::launder(reinterpret_cast<ForkHeldLock*>(storage));
}
} // namespace

RecursiveLock::RecursiveLock() {
    new (storage_) ForkHeldLock;
}

RecursiveLock::~RecursiveLock() {
    Lock(storage_)->~ForkHeldLock();
}

void RecursiveLock::Enter() {
    Lock(storage_)->lock();
}

void RecursiveLock::Leave() {
    Lock(storage_)->unlock();
}

} // namespace platform
} // namespace VEKO_KALM

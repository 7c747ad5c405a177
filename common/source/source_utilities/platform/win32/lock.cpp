// The recursive lock on Windows: a critical section.
#include "../lock.h"

#include <windows.h>

#include <new>

namespace VEKO_KALM {
namespace platform {

// The section is built inside the lock's own storage, so a larger one would overwrite what
// follows.
static_assert(sizeof(CRITICAL_SECTION) <= 96, "RecursiveLock storage too small");

namespace {
CRITICAL_SECTION* Section(unsigned char* storage) {
    return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}
} // namespace

RecursiveLock::RecursiveLock() {
    ::InitializeCriticalSection(new (storage_) CRITICAL_SECTION);
}

RecursiveLock::~RecursiveLock() {
    ::DeleteCriticalSection(Section(storage_));
}

// The owning thread may enter again without blocking; each Enter needs its own Leave before
// another thread gets in.
void RecursiveLock::Enter() {
    ::EnterCriticalSection(Section(storage_));
}

void RecursiveLock::Leave() {
    ::LeaveCriticalSection(Section(storage_));
}

} // namespace platform
} // namespace VEKO_KALM

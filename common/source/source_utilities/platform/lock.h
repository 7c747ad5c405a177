// A recursive lock.
#pragma once

namespace VEKO_KALM {
namespace platform {

// A recursive lock (a critical section on Windows; on POSIX a fork-held lock, fork.h, so that
// a fork never catches it held by a thread the child does not have). The storage lives inside
// the object so that creating one allocates nothing.
class RecursiveLock {
  public:
    RecursiveLock();
    ~RecursiveLock();
    RecursiveLock(const RecursiveLock&) = delete;
    RecursiveLock& operator=(const RecursiveLock&) = delete;

    void Enter();
    void Leave();

  private:
    alignas(16) unsigned char storage_[96];
};

} // namespace platform
} // namespace VEKO_KALM

// The thread records, the choice of fences, and the writers' barrier and waits.
//
// The choice. Made once per process, when a thread first calls or a writer first waits, with
// no lock and no static guard: a thread that a signal handler interrupts while it chooses
// holds up no other thread, and a handler's own call chooses for itself. Threads that choose
// at once compute the same answer; the first to store it wins.
#include "CallProtection.h"

#include "platform/processes.h"

#include <chrono>
#include <new>
#include <thread>

namespace rovikif {
namespace protection {

namespace {

#ifdef ROVIKIF_SANITIZING_THREADS
constexpr bool kSanitizingThreads = true;
#else
constexpr bool kSanitizingThreads = false;
#endif

std::atomic<ThreadRecord*> records{nullptr};

// Before the first reader announces itself or a writer waits. ThreadSanitizer asks the system
// too, so that the same system calls are made under it, but its readers always fence.
int Choose() noexcept {
    int choice = fenceChoice.load(std::memory_order_acquire);
    if (choice != kUnchosen)
        return choice;
    const bool barrier = VEKO_KALM::platform::ProcessWideBarrierWorks();
    const int made = barrier && !kSanitizingThreads ? kWritersBarrier : kReadersFence;
    if (!fenceChoice.compare_exchange_strong(choice, made))
        return choice;
    return made;
}

// A record whose thread has ended, claimed for this one; or a new one, linked in.
ThreadRecord* Claim(std::uint32_t self) noexcept {
    for (ThreadRecord* record = records.load(std::memory_order_acquire); record != nullptr;
         record = record->next) {
        std::uint32_t owner = record->owner.load(std::memory_order_relaxed);
        if (owner != 0 && owner != self && !VEKO_KALM::platform::ThreadIsRunning(owner) &&
            record->owner.compare_exchange_strong(owner, self))
            return record;
    }
    auto* record = new (std::nothrow) ThreadRecord;
    if (record == nullptr)
        return nullptr;
    record->owner.store(self, std::memory_order_relaxed);
    ThreadRecord* head = records.load(std::memory_order_relaxed);
    do
        record->next = head;
    while (!records.compare_exchange_weak(head, record));
    return record;
}

void Pause(unsigned& rounds) {
    if (++rounds < 64)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::microseconds(rounds < 1024 ? 50 : 1000));
}

} // namespace

std::atomic<int> fenceChoice{kUnchosen};
thread_local ThreadRecord* threadRecord = nullptr;

ThreadRecord* ThisThreadRecord() noexcept {
    Choose();
    // A signal handler's call may have made this thread's record while the choice was made.
    if (threadRecord != nullptr)
        return threadRecord;
    ThreadRecord* record = Claim(VEKO_KALM::platform::CurrentThreadId());
    if (record == nullptr)
        return nullptr;
        // A writer that has not seen this record yet must see its announcements: the first one
        // is ordered after the record is linked in (the link is a sequentially consistent
        // exchange; under ThreadSanitizer every announcement is sequentially consistent too).
#ifndef ROVIKIF_SANITIZING_THREADS
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
    threadRecord = record;
    return record;
}

// The writer's side of the fence: its unreachable table or entry, or its refusal of new
// calls, is seen by every reader that announces itself from now on.
// False when no other thread has ever called: then no reader can be announced, and the
// barrier and the scan are spared (a single-threaded host pays nothing for them). A thread
// that registers meanwhile is ordered by the fences on both sides: it links its record in
// and fences before it announces anything.
bool WriterBarrier() noexcept {
    const int choice = Choose();
#ifndef ROVIKIF_SANITIZING_THREADS
    std::atomic_thread_fence(std::memory_order_seq_cst);
#endif
    const ThreadRecord* head = records.load(std::memory_order_acquire);
    const ThreadRecord* self = threadRecord;
    if (head == nullptr || (head == self && head->next == nullptr))
        return false;
#ifndef ROVIKIF_SANITIZING_THREADS
    if (choice == kWritersBarrier)
        VEKO_KALM::platform::ProcessWideBarrier();
#else
    (void)choice;
#endif
    return true;
}

void WaitForSearches() noexcept {
    if (!WriterBarrier())
        return;
    const ThreadRecord* self = threadRecord;
    for (const ThreadRecord* record = records.load(std::memory_order_acquire); record != nullptr;
         record = record->next) {
        const std::uint32_t searches = record->searches.load(kCheck);
        if (record == self || (searches & 1) == 0)
            continue;
        unsigned rounds = 0;
        while (record->searches.load(kCheck) == searches)
            Pause(rounds);
    }
}

void WaitForCalls(const void* entry, const std::atomic<int>& deepCalls, int ownDeepCalls) noexcept {
    if (!WriterBarrier())
        return;
    const ThreadRecord* self = threadRecord;
    for (const ThreadRecord* record = records.load(std::memory_order_acquire); record != nullptr;
         record = record->next) {
        if (record == self)
            continue;
        for (const CallSlot& call : record->calls) {
            if (call.entry.load(kCheck) != entry)
                continue;
            // A call begun after the barrier finds the entry refusing it and leaves.
            const std::uint32_t started = call.started.load(std::memory_order_acquire);
            unsigned rounds = 0;
            while (call.entry.load(kCheck) == entry &&
                   call.started.load(std::memory_order_acquire) == started)
                Pause(rounds);
        }
    }
    unsigned rounds = 0;
    while (deepCalls.load(std::memory_order_acquire) > ownDeepCalls)
        Pause(rounds);
}

} // namespace protection
} // namespace rovikif

// The thread records and the writers' wait.
#include "CallProtection.h"

#include "platform/processes.h"

#include <new>
#include <chrono>
#include <thread>

namespace rovikif {
namespace protection {

namespace {

#if defined(__SANITIZE_THREAD__)
constexpr bool kSanitizingThreads = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kSanitizingThreads = true;
#else
constexpr bool kSanitizingThreads = false;
#endif
#else
constexpr bool kSanitizingThreads = false;
#endif

std::atomic<ThreadRecord*> records{nullptr};

// Once per process, before the first reader announces itself or a writer waits.
void ChooseFence() {
    static const bool chosen = [] {
        readersFence = kSanitizingThreads || !VEKO_KALM::platform::ProcessWideBarrierWorks();
        return true;
    }();
    (void)chosen;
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

bool readersFence = true;
thread_local ThreadRecord* threadRecord = nullptr;

ThreadRecord* ThisThreadRecord() noexcept {
    ChooseFence();
    ThreadRecord* record = Claim(VEKO_KALM::platform::CurrentThreadId());
    if (record == nullptr)
        return nullptr;
    // A writer that has not seen this record yet must see its announcements: the first one
    // is ordered after the record is linked in.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    threadRecord = record;
    return record;
}

// The writer's side of the fence: its unreachable table or entry, or its refusal of new
// calls, is seen by every reader that announces itself from now on.
void WriterBarrier() noexcept {
    ChooseFence();
    if (!readersFence)
        VEKO_KALM::platform::ProcessWideBarrier();
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

void WaitForSearches() noexcept {
    WriterBarrier();
    const ThreadRecord* self = threadRecord;
    for (const ThreadRecord* record = records.load(std::memory_order_acquire); record != nullptr;
         record = record->next) {
        const std::uint32_t searches = record->searches.load(std::memory_order_acquire);
        if (record == self || (searches & 1) == 0)
            continue;
        unsigned rounds = 0;
        while (record->searches.load(std::memory_order_acquire) == searches)
            Pause(rounds);
    }
}

void WaitForCalls(const void* entry, const std::atomic<int>& deepCalls, int ownDeepCalls) noexcept {
    WriterBarrier();
    const ThreadRecord* self = threadRecord;
    for (const ThreadRecord* record = records.load(std::memory_order_acquire); record != nullptr;
         record = record->next) {
        if (record == self)
            continue;
        for (const CallSlot& call : record->calls) {
            if (call.entry.load(std::memory_order_acquire) != entry)
                continue;
            // A call begun after the barrier finds the entry refusing it and leaves.
            const std::uint32_t started = call.started.load(std::memory_order_acquire);
            unsigned rounds = 0;
            while (call.entry.load(std::memory_order_acquire) == entry &&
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

// The thread records, the choice of fences, and the writers' barrier and waits.
//
// The choice. Made once per process, when a thread first calls or a writer first waits, with
// no lock and no static guard: a thread that a signal handler interrupts while it chooses
// holds up no other thread, and a handler's own call chooses for itself. Threads that choose
// at once compute the same answer; the first to store it wins.
#include "CallProtection.h"

#include "platform/fork.h"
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

// Clears what the record announces, for a thread that takes it over or a fork's child: its
// former owner has ended, and calls nothing any more. Reading each slot first orders the
// former owner's last writes (its depth among them) before this thread's.
void Clear(ThreadRecord& record) noexcept {
    const std::uint32_t searches = record.searches.load(std::memory_order_acquire);
    if ((searches & 1) != 0)
        record.searches.store(searches + 1, std::memory_order_release);
    const auto clear = [](CallSlot& slot) {
        if (slot.entry.load(std::memory_order_acquire) != nullptr)
            slot.entry.store(nullptr, std::memory_order_release);
    };
    for (CallSlot& slot : record.calls)
        clear(slot);
    for (DeeperCalls* block = record.deeper.load(std::memory_order_acquire); block != nullptr;
         block = block->next.load(std::memory_order_acquire)) {
        for (CallSlot& slot : block->calls)
            clear(slot);
    }
    record.depth = 0;
}

// A record that no thread owns, or whose thread has ended, claimed for this one; or a new one,
// linked in. A record that names this thread's id belongs to an ended thread whose id the
// system gave this one.
ThreadRecord* Claim(std::uint32_t self) noexcept {
    for (ThreadRecord* record = records.load(std::memory_order_acquire); record != nullptr;
         record = record->next) {
        std::uint32_t owner = record->owner.load(std::memory_order_relaxed);
        if ((owner == 0 || owner == self || !VEKO_KALM::platform::ThreadIsRunning(owner)) &&
            record->owner.compare_exchange_strong(owner, self)) {
            Clear(*record);
            return record;
        }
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

// Whether the record's thread, whose announcement a writer waits for, has ended: a record taken
// over meanwhile has had its announcements cleared instead.
bool HasEnded(const ThreadRecord& record, std::uint32_t owner) noexcept {
    return owner != 0 && record.owner.load(std::memory_order_relaxed) == owner &&
           !VEKO_KALM::platform::ThreadIsRunning(owner);
}

// In a fork's child only the forking thread runs: its record gets the child's id, every other
// record is cleared and owned by none.
void AfterForkInChild(std::uint32_t) {
    const std::uint32_t self = VEKO_KALM::platform::CurrentThreadId();
    ThreadRecord* const own = threadRecord;
    for (ThreadRecord* record = records.load(std::memory_order_acquire); record != nullptr;
         record = record->next) {
        if (record == own) {
            record->owner.store(self, std::memory_order_relaxed);
            continue;
        }
        Clear(*record);
        record->owner.store(0, std::memory_order_release);
    }
}

const bool forkWorkRegistered = (VEKO_KALM::platform::AfterForkInChild(&AfterForkInChild), true);

} // namespace

std::atomic<int> fenceChoice{kUnchosen};
thread_local ThreadRecord* threadRecord = nullptr;

bool Pause(unsigned& rounds) noexcept {
    if (++rounds < 64) {
        std::this_thread::yield();
        return false;
    }
    // A wait of the library's own is no cancellation point: a writer cut off here would leave
    // its table or entry half freed.
    const VEKO_KALM::platform::CancellationOff uncancelled;
    std::this_thread::sleep_for(std::chrono::microseconds(rounds < 1024 ? 50 : 1000));
    return true;
}

ThreadRecord* ThisThreadRecord() noexcept {
    (void)forkWorkRegistered;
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

CallSlot* DeeperSlot(ThreadRecord& record, int level) noexcept {
    std::atomic<DeeperCalls*>* link = &record.deeper;
    for (int base = kCallSlots;; base += kCallSlots) {
        DeeperCalls* block = link->load(std::memory_order_relaxed);
        if (block == nullptr) {
            // Only the owning thread adds blocks; writers read them once published.
            block = new (std::nothrow) DeeperCalls;
            if (block == nullptr)
                return nullptr;
            link->store(block, std::memory_order_release);
        }
        if (level < base + kCallSlots)
            return &block->calls[level - base];
        link = &block->next;
    }
}

const CallSlot* SlotMade(const ThreadRecord& record, int level) noexcept {
    if (level < kCallSlots)
        return &record.calls[level];
    const DeeperCalls* block = record.deeper.load(std::memory_order_relaxed);
    for (level -= kCallSlots; block != nullptr && level >= kCallSlots; level -= kCallSlots)
        block = block->next.load(std::memory_order_relaxed);
    return block != nullptr ? &block->calls[level] : nullptr;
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
        const std::uint32_t owner = record->owner.load(std::memory_order_relaxed);
        unsigned rounds = 0;
        // Read once more after the thread is found ended: what it wrote before it ended is
        // then seen (and ordered before what follows).
        for (bool ended = false; record->searches.load(kCheck) == searches && !ended;)
            ended = Pause(rounds) && HasEnded(*record, owner);
    }
}

namespace {

// Returns once the slot no longer holds the entry in a call begun before, or its thread has
// ended.
void WaitForSlot(const ThreadRecord& record, const CallSlot& slot, const void* entry) noexcept {
    if (slot.entry.load(kCheck) != entry)
        return;
    // A call begun after the barrier finds the entry refusing it and leaves.
    const std::uint32_t started = slot.started.load(std::memory_order_acquire);
    const std::uint32_t owner = record.owner.load(std::memory_order_relaxed);
    unsigned rounds = 0;
    for (bool ended = false; slot.entry.load(kCheck) == entry &&
                             slot.started.load(std::memory_order_acquire) == started && !ended;)
        ended = Pause(rounds) && HasEnded(record, owner);
}

} // namespace

void WaitForCalls(const void* entry) noexcept {
    if (!WriterBarrier())
        return;
    const ThreadRecord* self = threadRecord;
    for (const ThreadRecord* record = records.load(std::memory_order_acquire); record != nullptr;
         record = record->next) {
        if (record == self)
            continue;
        for (const CallSlot& slot : record->calls)
            WaitForSlot(*record, slot, entry);
        for (const DeeperCalls* block = record->deeper.load(std::memory_order_acquire);
             block != nullptr; block = block->next.load(std::memory_order_acquire)) {
            for (const CallSlot& slot : block->calls)
                WaitForSlot(*record, slot, entry);
        }
    }
}

} // namespace protection
} // namespace rovikif

// The thread records, the choice of fences, and the writers' barrier and waits.
//
// The order. A reader stores its announcement, then reads the table or the entry; a writer
// stores what makes the table or entry unreachable (or makes the entry refuse calls), then reads
// the announcements. Each side's store must be seen by the other side's read, the order two
// fences give (store, full fence, load on both sides). The reader's fence is the costly one,
// paid at every call, so by default only the compiler orders the reader and the writer makes
// every thread of the process pass a full barrier (platform::ProcessWideBarrier) after its own
// fence: a reader's store then reaches memory before the writer's reads, or the reader's reads
// come after the barrier and see the writer's store.
//
// The choice. Made once per process, when a thread first calls or a writer first waits, with
// no lock and no static guard: a thread that a signal handler interrupts while it chooses
// holds up no other thread, and a handler's own call chooses for itself. The platform
// registers the process and makes one real barrier: where that fails (an old kernel, Wine, a
// sandbox that lets the registration through but refuses the barrier) readers fence
// themselves. Threads that choose at once compute the same answer; the first to store it wins.
//
// A barrier that fails after the choice (a sandbox's filter installed later) cannot be made up
// by fencing the readers from then on: a reader already past its compiler-only fence has made
// its announcement and may have read the table before the writer's store, with its
// announcement still in its core's store buffer. So the writer that meets the failure marks the
// choice as switching (readers that see the mark fence themselves), makes one barrier that
// does not need the refused call (platform::FallbackProcessWideBarrier: membarrier's global
// command where it is let through, otherwise the page-protection change for which the kernel
// interrupts every core that runs a thread of the process), and only then marks the readers'
// fences as chosen, for good. Every reader that read the old choice did so before that
// barrier reached its core, so its announcement is in memory once the barrier has returned
// and the writer's reads see it; every reader that reads the choice after that barrier reached
// its core sees the mark and fences itself. A writer that sees the switching mark makes the
// fallback barrier too; one that sees the readers' fences chosen comes after the switching
// writer's barrier and needs none.
#include "CallProtection.h"

#include "TraceControl.h"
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

// A refused or failed barrier is worth a line in the trace: the process runs slower for it.
void TraceBarrierRefusal(const char* text, std::uint32_t error) noexcept {
    try {
        VEKO_KALM::TraceLine(VEKO_KALM::kTraceWarning, "RovikIF: %s (error %u)", text,
                             static_cast<unsigned>(error));
    } catch (...) {
        // Dropped like any record that cannot be written; a trace write is no cancellation
        // point, so no thread's ending is caught here.
    }
}

// Before the first reader announces itself or a writer waits. ThreadSanitizer asks the system
// too, so that the same system calls are made under it, but its readers always fence.
int Choose() noexcept {
    int choice = fenceChoice.load(std::memory_order_acquire);
    if (choice != kUnchosen)
        return choice;
    std::uint32_t refusal = 0;
    const bool barrier = VEKO_KALM::platform::ProcessWideBarrierWorks(refusal);
    const int made = barrier && !kSanitizingThreads ? kWritersBarrier : kReadersFence;
    if (!fenceChoice.compare_exchange_strong(choice, made))
        return choice;
    if (!barrier && refusal != 0)
        TraceBarrierRefusal("the process-wide barrier is refused: calls fence themselves", refusal);
    return made;
}

#ifndef ROVIKIF_SANITIZING_THREADS
// After a refused barrier in the writers' barrier mode, or on meeting another writer's switch:
// the barrier that orders the readers already past their fence, and the readers' fences for
// good (see the top of this file).
void SwitchToReadersFences(std::uint32_t refusal) noexcept {
    int choice = kWritersBarrier;
    const bool switching = fenceChoice.compare_exchange_strong(choice, kSwitching);
    if (!switching && choice == kReadersFence)
        return;
    const bool ordered = VEKO_KALM::platform::FallbackProcessWideBarrier();
    if (!switching)
        return;
    fenceChoice.store(kReadersFence, std::memory_order_release);
    TraceBarrierRefusal("a process-wide barrier was refused: calls fence themselves from now on",
                        refusal);
    if (!ordered)
        TraceBarrierRefusal("no fallback barrier could be made either", 0);
}
#endif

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
            // Published again after the clearing, so that the thread that takes the record
            // over from this one next orders the clearing's writes before its own even when
            // this thread makes no call that stores a slot.
            record->owner.store(self, std::memory_order_release);
            return record;
        }
    }
    // Aligned to its cache lines (the type's alignment).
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
    std::uint32_t refusal = 0;
    if (choice == kSwitching ||
        (choice == kWritersBarrier && !VEKO_KALM::platform::ProcessWideBarrier(refusal)))
        SwitchToReadersFences(refusal);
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

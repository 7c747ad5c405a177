// What keeps a table or an entry of the registry alive while a thread uses it, with no lock
// and no atomic read-modify-write on the reading side.
//
// Each thread that calls an export has a record of its own in which it announces that it is
// searching the registry (an odd count; even when done) and the entries whose modules it is
// calling into (with a count of the calls it started). A writer that has made a table or an
// entry unreachable waits until every search under way has ended, and until no other
// thread's record names the entry in a call that began before, before it frees it. A reader's
// announcement is ordered against its following reads by the compiler alone; the writer pays for
// the order with a process-wide barrier (asymmetric fences). Where the system has no such barrier
// (Wine, old kernels, a sandbox that refuses it) and under ThreadSanitizer, which does not model
// it, readers fence themselves. A record whose thread has ended (a fork's child has only the
// forking thread; Windows ends a thread inside a module without unwinding it) is passed over.
#pragma once

#include "CompilerMacros.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace rovikif {

// A record's own slots; calls nested deeper on one thread (a module calling back into the
// library) take slots of blocks made when first needed and kept with the record.
constexpr int kCallSlots = 8;

// The size of the cache line that a thread's writes to its record must have to itself.
constexpr std::size_t kCacheLine = 64;

// One nesting level of a thread's calls: the entry called into (null between calls) and how
// many calls this level has begun.
struct CallSlot {
    std::atomic<const void*> entry{nullptr};
    std::atomic<std::uint32_t> started{0};
};

struct alignas(kCacheLine) DeeperCalls {
    CallSlot calls[kCallSlots];
    std::atomic<DeeperCalls*> next{nullptr};
};

// Written at every call by its thread, read by writers: each record fills cache lines of its
// own (a record that shared a line with another thread's would make the two threads' calls
// wait for each other's writes). What a call writes, the count, the depth and the first slot,
// lies in the first line.
struct alignas(kCacheLine) ThreadRecord {
    std::atomic<std::uint32_t> searches{0};
    // Calls in flight on the owning thread; only it reads and writes this (and the thread that
    // takes the record over from it once it has ended, after reading its last slot writes).
    int depth = 0;
    CallSlot calls[kCallSlots];
    std::atomic<DeeperCalls*> deeper{nullptr};
    // The owning thread's id; 0 for a record that no thread owns.
    std::atomic<std::uint32_t> owner{0};
    ThreadRecord* next = nullptr;
};

namespace protection {

#if defined(__SANITIZE_THREAD__)
#define ROVIKIF_SANITIZING_THREADS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ROVIKIF_SANITIZING_THREADS 1
#endif
#endif

#ifdef ROVIKIF_SANITIZING_THREADS
// ThreadSanitizer models neither the process-wide barrier nor fences: announcements, the
// reads that follow them and the writers' stores they must see are sequentially consistent.
constexpr std::memory_order kAnnounce = std::memory_order_seq_cst;
constexpr std::memory_order kPublish = std::memory_order_seq_cst;
constexpr std::memory_order kCheck = std::memory_order_seq_cst;
inline void AfterAnnouncement() noexcept {}
#else
constexpr std::memory_order kAnnounce = std::memory_order_relaxed;
constexpr std::memory_order kPublish = std::memory_order_release;
constexpr std::memory_order kCheck = std::memory_order_acquire;
#endif

// Which side pays for the order (CallProtection.cpp): not chosen yet, the writers' barrier,
// being switched to the readers' fences after a barrier failed, the readers' fences. Only ever
// moves forward; chosen once per process without a lock or a guard.
enum FenceChoice : int { kUnchosen, kWritersBarrier, kSwitching, kReadersFence };
extern std::atomic<int> fenceChoice;

#ifndef ROVIKIF_SANITIZING_THREADS
inline void AfterAnnouncement() noexcept {
    if (fenceChoice.load(std::memory_order_relaxed) != kWritersBarrier)
        std::atomic_thread_fence(std::memory_order_seq_cst);
    else
        std::atomic_signal_fence(std::memory_order_seq_cst);
}
#endif

// The calling thread's record, made and registered at its first call (or taken over from a
// thread that has ended); null when no record can be made (memory exhausted).
ThreadRecord* ThisThreadRecord() noexcept;
extern thread_local ThreadRecord* threadRecord;

inline ThreadRecord* Record() noexcept {
    ThreadRecord* record = threadRecord;
    return record != nullptr ? record : ThisThreadRecord();
}

// The record's slot for the nesting level; beyond its own slots, in a block made when first
// needed (null when memory runs out). SlotMade: the slot of a level that has been reached.
ROVIKIF_COLD CallSlot* DeeperSlot(ThreadRecord& record, int level) noexcept;
inline CallSlot* Slot(ThreadRecord& record, int level) noexcept {
    return level < kCallSlots ? &record.calls[level] : DeeperSlot(record, level);
}
const CallSlot* SlotMade(const ThreadRecord& record, int level) noexcept;

// After the writer has made a table or an entry unreachable for new searches: returns once
// every other thread's search under way has ended.
void WaitForSearches() noexcept;

// After the writer has made the entry refuse new calls: returns once no other thread is in
// a call on it that began before.
void WaitForCalls(const void* entry) noexcept;

// One step of a wait for another thread: a yield at first, then a sleep that is no
// cancellation point. True when it slept (the moment to ask whether that thread still runs).
bool Pause(unsigned& rounds) noexcept;

} // namespace protection
} // namespace rovikif

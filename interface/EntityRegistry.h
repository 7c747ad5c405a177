// The loaded entity modules, one per target system, for exports that any thread may call at
// any time.
//
// The registry is an open-addressing hash table of entries, published through an atomic
// pointer: a call finds its system's entry without a lock, announcing its search and then
// its call in its thread's record (CallProtection.h), so that nothing it uses is freed under
// it. Creations and releases change the table under a lock of the registry's own, held only
// for the change itself; each system's creations and releases run one at a time under the
// entry's own lifecycle hold, so that a slow module start-up holds up no other system.
#pragma once

#include "CallProtection.h"
#include "platform/fork.h"
#include "platform/processes.h"
#include "uDll.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>

namespace rovikif {

using SystemId = std::int32_t;

struct Entry {
    explicit Entry(SystemId systemId) : id(systemId) {}

    const SystemId id;
    VEKO_KALM::uDll entity{nullptr, -1};
    // Whether every thread's calls reach the module: set once the module's CreateSystem has
    // succeeded, cleared before the module goes.
    std::atomic<bool> live{false};
    // While the module's CreateSystem runs, the record of the thread running it: that thread's
    // own calls (the module calling back) reach the module before the entry is live. Read by
    // other threads only when the entry is not live; they never find their own record here.
    std::atomic<const ThreadRecord*> creator{nullptr};

    // The system's creations and releases, one at a time: the id of the thread running one,
    // 0 when none runs, kAbandoned when its thread is gone with it half done (a thread that
    // ended inside the module without unwinding, or one that a fork's child does not have):
    // then the system stays as that thread left it, and answers as one without a module.
    static constexpr std::uint32_t kAbandoned = 0xffffffffu;
    std::atomic<std::uint32_t> lifecycleThread{0};
    // Takes the hold for the calling thread, waiting while another thread has it; false when
    // the calling thread has it already or it is abandoned.
    bool TakeLifecycle(std::uint32_t self) noexcept;
    void LeaveLifecycle() noexcept { lifecycleThread.store(0, std::memory_order_release); }
    // Under the registry's lock: lifecycle operations holding the entry, and whether it has
    // left the table (it is freed when the last of them is done).
    int holders = 0;
    bool removed = false;
    // Set by a release made from inside a call on this system on the same thread, to that
    // thread's record: the thread's outermost call on the system frees the entry (and
    // unloads its module) when it returns.
    std::atomic<const ThreadRecord*> freeOnReturn{nullptr};

    // The file the module was loaded from and what chose it (ROVIKIF_MODULE_OF_*): written
    // under the lifecycle lock by the creation that loads the module, and only then; read by
    // GetSystemModulePath while the module is held.
    std::string moduleFile;
    int moduleChosenBy = 0;
};

class EntityRegistry {
  public:
    EntityRegistry();
    EntityRegistry(const EntityRegistry&) = delete;
    EntityRegistry& operator=(const EntityRegistry&) = delete;
    // Frees every module still held without calling any of its entry points; the highest id
    // first, as an ordered map is destroyed.
    ~EntityRegistry();

    // The entry in the current table, or null. Only between a search's announcement and
    // its end (CallGuard, LifecycleHold).
    Entry* Search(SystemId systemId) const noexcept {
        const Table* table = table_.load(protection::kCheck);
        for (std::size_t at = table->Home(systemId);; at = (at + 1) & table->mask) {
            Entry* entry = table->slots[at].load(protection::kCheck);
            if (entry == nullptr)
                return nullptr;
            if (entry != Tombstone() && entry->id == systemId)
                return entry;
        }
    }

    // The entry for a lifecycle operation, inserted when `insert` and there is none; null
    // when there is none (or memory runs out inserting it: raises std::bad_alloc then).
    // Each entry returned is held until Drop.
    Entry* Hold(SystemId systemId, bool insert, bool& inserted);
    void Drop(Entry* entry) noexcept;
    // Takes the held entry out of the table, and returns once no search can find it; it is
    // freed when the last holder drops it (or, with freeOnReturn, when the call on its thread
    // returns).
    void Remove(Entry* entry) noexcept;

    // The outermost call on an entry released from inside it has returned: frees the entry
    // unless a lifecycle operation still holds it (then the last one does).
    void ReturnFromCall(Entry* entry) noexcept;

    // In a fork's child, whose only thread is the forking one: the creations and releases that
    // other threads had under way are abandoned, and the holds they had are forgotten.
    void AfterForkInChild(std::uint32_t parentThread) noexcept;

  private:
    struct Table {
        std::size_t mask;
        unsigned shift;
        std::size_t used; // entries and tombstones
        std::atomic<Entry*>* slots;
        Table* nextRetired;

        std::size_t Home(SystemId systemId) const noexcept {
            // Fibonacci hashing: ids that follow each other spread over the table.
            return static_cast<std::size_t>(
                       (static_cast<std::uint64_t>(static_cast<std::uint32_t>(systemId)) *
                        0x9E3779B97F4A7C15ull) >>
                       shift) &
                   mask;
        }
    };

    static Entry* Tombstone() noexcept { return reinterpret_cast<Entry*>(&tombstone_); }
    static Table* MakeTable(std::size_t capacity);
    static void FreeTable(Table* table) noexcept;
    // Under lock_: publishes a table of the capacity holding the current table's entries;
    // the old one waits in retired_ until no search can be reading it.
    void Rebuild(std::size_t capacity);
    void FreeRetiredTable() noexcept;

    static char tombstone_;
    // Read at every call, from every thread: on a cache line of its own, away from what the
    // lifecycle operations write.
    alignas(kCacheLine) std::atomic<Table*> table_;
    alignas(kCacheLine) std::size_t count_ = 0; // entries in the table; under lock_
    Table* retired_ = nullptr;                  // under lock_
    mutable VEKO_KALM::platform::ForkHeldLock lock_;
};

// The process-wide registry: created empty when the library is loaded, destroyed when it is
// unloaded.
extern EntityRegistry Registry;

// Whether the thread of the record, the calling thread's own, is in a call on the entry.
inline bool ThreadIsCalling(const ThreadRecord* record, const Entry* entry) noexcept {
    if (record == nullptr)
        return false;
    for (int level = 0; level < record->depth; ++level) {
        const CallSlot* slot = protection::SlotMade(*record, level);
        if (slot != nullptr && slot->entry.load(std::memory_order_relaxed) == entry)
            return true;
    }
    return false;
}

// A forwarded call's hold on its system's module: the live entry found (or the one whose
// creation the calling thread is running), announced in the thread's record while the call
// runs. Not copied; one per call.
class CallGuard {
  public:
    explicit CallGuard(SystemId systemId) noexcept {
        // Locals, not the members, through the announcements: the compiler keeps them in
        // registers across the atomic operations.
        ThreadRecord* const record = protection::Record();
        record_ = record;
        if (record == nullptr)
            return; // no record to be had: answered as a system without a module
        const std::uint32_t searches = record->searches.load(std::memory_order_relaxed);
        record->searches.store(searches + 1, protection::kAnnounce);
        protection::AfterAnnouncement();
        Entry* const entry = Registry.Search(systemId);
        if (entry != nullptr) {
            const int depth = record->depth;
            depth_ = depth;
            // No slot to be had (memory exhausted, deeply nested): answered as without a
            // module.
            if (CallSlot* slot = protection::Slot(*record, depth)) {
                record->depth = depth + 1;
                slot->started.store(slot->started.load(std::memory_order_relaxed) + 1,
                                    protection::kAnnounce);
                slot->entry.store(entry, protection::kAnnounce);
                protection::AfterAnnouncement();
                if (entry->live.load(protection::kCheck) || IsCreating(*entry, record))
                    entry_ = entry;
                else
                    Leave(entry);
            }
        }
        record->searches.store(searches + 2, std::memory_order_release);
    }
    ~CallGuard() {
        if (entry_ != nullptr)
            Leave(entry_);
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

    // The module's uDll, or null for a system without a module.
    VEKO_KALM::uDll* Entity() const noexcept {
        return entry_ != nullptr ? &entry_->entity : nullptr;
    }

  private:
    // Whether the calling thread runs the entry's creation (a module calling back from its
    // CreateSystem). The record alone does not tell: a thread that ended inside the module's
    // CreateSystem without unwinding (ExitThread) left its record named there, and another
    // thread may have taken the record over since.
    static bool IsCreating(const Entry& entry, const ThreadRecord* record) noexcept {
        return entry.creator.load(std::memory_order_relaxed) == record &&
               entry.lifecycleThread.load(std::memory_order_relaxed) ==
                   VEKO_KALM::platform::CurrentThreadId();
    }

    void Leave(Entry* entry) noexcept {
        // Read while the call is still announced: once it is not, a release may free the
        // entry. Only this thread sets it to its own record.
        const bool freeHere = entry->freeOnReturn.load(std::memory_order_relaxed) == record_;
        record_->depth = depth_;
        protection::Slot(*record_, depth_)->entry.store(nullptr, std::memory_order_release);
        if (freeHere && !ThreadIsCalling(record_, entry))
            Registry.ReturnFromCall(entry);
    }

    ThreadRecord* record_ = nullptr;
    Entry* entry_ = nullptr;
    int depth_ = 0;
};

} // namespace rovikif

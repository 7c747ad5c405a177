// The loaded entity modules, one per target system, ordered by system id.
#pragma once

#include "uDll.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rovikif {

using SystemId = std::int32_t;

// The system's entry and whether this look-up inserted it (without a module). The
// reference is meant for the current export call only.
struct EntryLookup {
    VEKO_KALM::uDll& entity;
    bool inserted;
};

// The registry as an ordered map kept in two sorted arrays: the ids alone, so that a look-up
// searches a dense array, and beside each its entry. Each entry has an allocation of its own
// and never moves while its id stays, whatever is inserted or removed meanwhile.
class EntityRegistry {
  public:
    EntityRegistry() = default;
    EntityRegistry(const EntityRegistry&) = delete;
    EntityRegistry& operator=(const EntityRegistry&) = delete;
    // Frees every module still held without calling any of its entry points; the highest id
    // first, as an ordered map is destroyed.
    ~EntityRegistry();

    // The forwarders' look-up, inline in each of them. A host polls one system in a loop, so
    // the entry found last is tried first; otherwise a binary search whose steps are data
    // moves, not branches that random ids would mispredict.
    VEKO_KALM::uDll* Find(SystemId systemId) const {
        Entry* entry = lastFound_.load(std::memory_order_relaxed);
        if (entry == nullptr || entry->id != systemId) {
            const std::size_t count = ids_.size();
            if (count == 0)
                return nullptr;
            const std::size_t at = LastNotAbove(ids_.data(), count, systemId);
            if (ids_[at] != systemId)
                return nullptr;
            entry = entries_[at].get();
            lastFound_.store(entry, std::memory_order_relaxed);
        }
        return &entry->entity;
    }

    EntryLookup FindOrInsert(SystemId systemId);
    void Remove(SystemId systemId);

  private:
    struct Entry {
        SystemId id;
        VEKO_KALM::uDll entity;
    };

    // The position of the last id not above the one given, or 0; count is at least 1.
    static std::size_t LastNotAbove(const SystemId* ids, std::size_t count, SystemId systemId) {
        const SystemId* base = ids;
        while (count > 1) {
            const std::size_t half = count / 2;
            base = base[half] <= systemId ? base + half : base;
            count -= half;
        }
        return static_cast<std::size_t>(base - ids);
    }

    // The position of the first id not less than the one given.
    std::size_t LowerBound(SystemId systemId) const;

    std::vector<SystemId> ids_;
    std::vector<std::unique_ptr<Entry>> entries_;
    // The entry found last, or null; forgotten whenever an entry is removed. Atomic so that
    // forwarders on several threads may look up at once, as they may in an ordered map.
    mutable std::atomic<Entry*> lastFound_{nullptr};
};

// The process-wide registry: created empty when the library is loaded, destroyed when it is
// unloaded.
extern EntityRegistry Registry;

inline EntryLookup FindOrInsertEntry(SystemId systemId) {
    return Registry.FindOrInsert(systemId);
}

// The system's entry, or null: a system that was never named has no entry, and none is
// made for it.
inline VEKO_KALM::uDll* FindEntry(SystemId systemId) {
    return Registry.Find(systemId);
}

// Removes the system's entry; destroying its uDll frees a module it still holds.
inline void RemoveEntry(SystemId systemId) {
    Registry.Remove(systemId);
}

} // namespace rovikif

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
// searches a dense array, and beside each its entry. Each uDll has an allocation of its own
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
    // the position found last is tried first; otherwise a binary search whose steps are data
    // moves, not branches that random ids would mispredict.
    VEKO_KALM::uDll* Find(SystemId systemId) const {
        const SystemId* const ids = ids_.data();
        const std::size_t count = ids_.size();
        std::size_t at = lastFound_.load(std::memory_order_relaxed);
        if (at >= count || ids[at] != systemId) {
            if (count == 0)
                return nullptr;
            at = LastNotAbove(ids, count, systemId);
            if (ids[at] != systemId)
                return nullptr;
            lastFound_.store(at, std::memory_order_relaxed);
        }
        return entries_[at].get();
    }

    EntryLookup FindOrInsert(SystemId systemId);
    void Remove(SystemId systemId);

  private:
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
    std::vector<std::unique_ptr<VEKO_KALM::uDll>> entries_;
    // A guess, checked at every use: insertions and removals move the ids. Atomic so that
    // forwarders on several threads may look up at once, as they may in an ordered map.
    mutable std::atomic<std::size_t> lastFound_{0};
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

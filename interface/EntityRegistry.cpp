#include "EntityRegistry.h"

#include <algorithm>
#include <utility>

namespace rovikif {

EntityRegistry Registry;

EntityRegistry::~EntityRegistry() {
    lastFound_.store(nullptr, std::memory_order_relaxed);
    while (!ids_.empty()) {
        ids_.pop_back();
        entries_.pop_back();
    }
}

std::size_t EntityRegistry::LowerBound(SystemId systemId) const {
    return static_cast<std::size_t>(std::lower_bound(ids_.begin(), ids_.end(), systemId) -
                                    ids_.begin());
}

EntryLookup EntityRegistry::FindOrInsert(SystemId systemId) {
    const std::size_t at = LowerBound(systemId);
    if (at < ids_.size() && ids_[at] == systemId)
        return {entries_[at]->entity, false};
    // Everything that can fail comes before the first change.
    auto entry = std::unique_ptr<Entry>(new Entry{systemId, {nullptr, -1}});
    ids_.reserve(ids_.size() + 1);
    entries_.reserve(entries_.size() + 1);
    VEKO_KALM::uDll& inserted = entry->entity;
    ids_.insert(ids_.begin() + static_cast<std::ptrdiff_t>(at), systemId);
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return {inserted, true};
}

void EntityRegistry::Remove(SystemId systemId) {
    const std::size_t at = LowerBound(systemId);
    if (at == ids_.size() || ids_[at] != systemId)
        return;
    // The entry leaves the registry before its module is freed.
    lastFound_.store(nullptr, std::memory_order_relaxed);
    std::unique_ptr<Entry> removed = std::move(entries_[at]);
    ids_.erase(ids_.begin() + static_cast<std::ptrdiff_t>(at));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
}

} // namespace rovikif

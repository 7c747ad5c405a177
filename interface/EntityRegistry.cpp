#include "EntityRegistry.h"

#include <map>

namespace rovikif {

namespace {
// Destroyed when the library is unloaded, freeing every module still held without calling
// any of its entry points.
std::map<SystemId, VEKO_KALM::uDll> registry;
} // namespace

EntryLookup FindOrInsertEntry(SystemId systemId) {
    // Looks before it builds anything: a present id costs no allocation. The uDll is neither
    // copied nor moved: it is built in place inside the map's node.
    const auto [entry, inserted] = registry.try_emplace(systemId, nullptr, -1);
    return {entry->second, inserted};
}

VEKO_KALM::uDll* FindEntry(SystemId systemId) {
    const auto entry = registry.find(systemId);
    return entry != registry.end() ? &entry->second : nullptr;
}

void RemoveEntry(SystemId systemId) {
    registry.erase(systemId);
}

} // namespace rovikif

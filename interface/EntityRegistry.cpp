#include "EntityRegistry.h"

#include <map>
#include <tuple>
#include <utility>

namespace rovikif {

namespace {
// Destroyed when the library is unloaded, freeing every module still held without calling
// any of its entry points.
std::map<SystemId, VEKO_KALM::uDll> registry;
} // namespace

VEKO_KALM::uDll& FindOrInsertEntry(SystemId systemId) {
    // uDll is neither copied nor moved: it is built in place inside the map's node.
    return registry
        .emplace(std::piecewise_construct, std::forward_as_tuple(systemId),
                 std::forward_as_tuple(nullptr, -1))
        .first->second;
}

void RemoveEntry(SystemId systemId) {
    registry.erase(systemId);
}

} // namespace rovikif

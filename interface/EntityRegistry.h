// The loaded entity modules, one per target system.
#pragma once

#include "uDll.h"

#include <cstdint>

namespace rovikif {

using SystemId = std::int32_t;

// The system's entry and whether this look-up inserted it (without a module). The
// reference is meant for the current export call only.
struct EntryLookup {
    VEKO_KALM::uDll& entity;
    bool inserted;
};
EntryLookup FindOrInsertEntry(SystemId systemId);

// The system's entry, or null: a system that was never named has no entry, and none is
// made for it.
VEKO_KALM::uDll* FindEntry(SystemId systemId);

// Removes the system's entry; destroying its uDll frees a module it still holds.
void RemoveEntry(SystemId systemId);

} // namespace rovikif

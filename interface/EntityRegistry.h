// The loaded entity modules, one per target system.
#pragma once

#include "uDll.h"

#include <cstdint>

namespace rovikif {

using SystemId = std::int32_t;

// The system's entry, inserted without a module when the id is new. The reference is
// meant for the current export call only.
VEKO_KALM::uDll& FindOrInsertEntry(SystemId systemId);

// Removes the system's entry; destroying its uDll frees a module it still holds.
void RemoveEntry(SystemId systemId);

} // namespace rovikif

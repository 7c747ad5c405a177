// The export table of a loaded module, as the host tools read it. Part of
// rovikif_platform_tools, never used by the library itself.
#pragma once

#include "modules.h"

#include <string>
#include <vector>

namespace VEKO_KALM {
namespace platform {

// The names a loaded module itself exports (its ELF dynamic symbol table, or its PE export
// directory), in table order; never a name that only a module it depends on exports. False
// when the module's tables cannot be read.
bool ListModuleExports(ModuleHandle module, std::vector<std::string>& names);

} // namespace platform
} // namespace VEKO_KALM

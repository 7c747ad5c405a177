// The export names of an ELF module file, read through its dynamic segment as the loader
// finds them, with bounded reads of the file: no part of the file beyond its headers, its
// dynamic segment, its hash table, its dynamic symbols, their versions and their names, and its
// dynamic relocations.
#pragma once

#include "../module_bytes.h"

#include <string>
#include <vector>

namespace VEKO_KALM {
namespace platform {
namespace posix {

// Appends, in symbol-table order, the names of the symbols the module defines and exports
// as the loader's look-up by name finds them: functions, objects and untyped symbols of
// global, weak or unique binding and default visibility, not of a hidden version, and the
// indirect functions that the loader resolves. An image of this machine's ELF class and byte
// order only. On a problem the names read until then stay.
//
// Then appends to boundFromOutside, in the same order, those of the names (of default
// visibility) that the module's own dynamic relocations (DT_RELA, DT_JMPREL) bind by name: a
// call through its PLT, a pointer in its GOT or an address in its data, which the loader binds
// to the first definition of the name in the process's global scope, not necessarily the
// module's own. A module linked with -Bsymbolic has none. On a problem with the relocations
// the names stay and boundFromOutside is left as it was.
ExportsProblem ReadElfExports(ModuleBytes& file, std::vector<std::string>& names,
                              std::vector<std::string>& boundFromOutside);

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM

// The export names of a PE module file, read with bounded reads of the file: its headers,
// its section table and its export directory with the names it lists, nothing else. Written
// without <windows.h>, from the format's fixed layout, so that it builds (and is fuzzed) on
// any host.
#pragma once

#include "../module_bytes.h"

#include <string>
#include <vector>

namespace VEKO_KALM {
namespace platform {
namespace win32 {

// Appends the names of the export directory, in its order. A file that is no 64-bit x86
// PE image (the Windows loader of a 64-bit process refuses it) is notAModule; an export
// directory, name table or name outside the file's section data, a name without its NUL
// there, or names out of the ascending byte order that the loader's binary search by name
// needs, is a damaged table. On a problem the names read until then stay.
ExportsProblem ReadPeExports(ModuleBytes& file, std::vector<std::string>& names);

} // namespace win32
} // namespace platform
} // namespace VEKO_KALM

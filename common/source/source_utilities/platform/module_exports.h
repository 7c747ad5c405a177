// A module file's exports as the host tools read them: the file the loader would open for a
// module name, found without loading it, its export names read from the file itself, and
// the module loaded for a trial as the library loads it. In rovikif_platform_tools,
// never used by the library itself.
#pragma once

#include "module_search_mode.h"
#include "modules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VEKO_KALM {
namespace platform {

// The file LoadModule(name) opens when the library calls it, found the way it finds it but
// without loading anything: the name's file name (".so" or ".dll" added to a last component
// without an extension, a trailing dot dropped; on POSIX backslashes read as slashes); a path
// is that file, a bare name is searched for in the places of the current mode
// (module_search_mode.h), each as LoadModule searches it: the loader's default on POSIX
// answered from the objects loaded already, the loader's search directories for a library
// without run paths of its own and its cache; on Windows the modules loaded already come
// first, and the loader's default is the system directories. True with the file's path when
// something is there; false with what was looked for (the path, or the bare file name) when
// nothing is.
bool FindModuleFile(const char* name, std::string& file);

// Where a bare name lies that the safe search does not find, in the places it leaves out (the
// working directory, then PATH): true with the file and its place; false when they hold
// nothing of the name, for a name with a path separator, and outside safe mode.
bool FindModuleFileOutsideTheSearch(const char* name, std::string& file, SearchPlace& place);

// Loads the module that the library's LoadModule(name) loads, given the file FindModuleFile
// found for the name, for the host tools' trial: on Windows LoadModule(name) itself, whose
// search does not depend on the module that calls it; on POSIX the file found, by its path,
// since the loader's search for a bare name takes the run path of the module that calls
// dlopen, and the host tools' run path is not the library's. Null on failure, with the reason
// in LastErrorCode() and LastModuleFileProblem().
ModuleHandle LoadModuleAsTheLibraryDoes(const char* name, const std::string& file);

// What a module file exports, read from the file without loading it.
struct ModuleFileExports {
    // 0 when the names were read; otherwise what LoadModule would answer for the file (5 a
    // directory, 126 gone, 193 not a module it takes), with words for it in problem.
    std::uint32_t error = 0;
    // When error is 0: the export table is damaged (names then holds those read before).
    const char* problem = nullptr;
    // The names the module itself exports (its ELF dynamic symbols, or its PE export
    // directory), in table order; never a name that only a module it depends on exports.
    std::vector<std::string> names;
    // Those of the names that the module's own references reach through the loader's search
    // by name rather than directly (POSIX: a dynamic relocation of a call, a pointer or an
    // address against its own export), in table order. Each goes to the first definition of
    // the name in the process, which is another module's whenever one loaded before defines
    // it. Empty for a module linked with -Bsymbolic, and on Windows, where a module's
    // references to its own functions never leave it.
    std::vector<std::string> boundFromOutside;
};

// Reads the exports of the module file at the path: on POSIX after the check LoadModule
// makes of a module file (its kind and headers), then its dynamic symbol and string tables
// and its dynamic relocations; on Windows its headers, section table and export directory.
// Bounded reads: whatever the file's size and whatever a damaged table claims, only the
// headers and the tables are read.
ModuleFileExports ReadModuleFileExports(const char* path);

} // namespace platform
} // namespace VEKO_KALM

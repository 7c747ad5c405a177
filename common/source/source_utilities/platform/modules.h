// Dynamic modules: loading one, looking up its entry points, freeing it, and what was wrong
// with a module file that could not be loaded. Failures leave their reason in
// LastErrorCode() (last_error.h).
#pragma once

#include <cstdint>
#include <string>

namespace VEKO_KALM {
namespace platform {

// An opaque module: the HMODULE on Windows; on POSIX our own record of the loaded module.
using ModuleHandle = void*;

// Loads a module by name (LoadLibraryA). A last path component without an extension gets
// the platform's default one; a trailing dot means "no extension". A name without a path
// separator is searched for: the executable's directory, the loader's default (the system
// directories on Windows), the working directory, each PATH directory. With
// ROVIKIF_MODULE_SEARCH=safe, read once at the process's first load, only the executable's
// directory and the loader's default are searched (on Windows LoadLibraryExA with
// LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32, which narrows the
// search for the module's dependencies as well); a name with a path separator is loaded as
// given in either mode. Null on failure, with the reason in LastErrorCode(): 126 the module
// or one of its dependencies not found, 127 an import not found, 193 not a module (on POSIX
// also a file that is not a regular one, or whose headers or segments the file does not
// hold whole), 5 a directory.
ModuleHandle LoadModule(const char* name);

// Words for what the calling thread's last failed LoadModule found wrong with the file
// before the system loader saw it, as a clause ("the path names a directory", "a loadable
// segment runs past the end of the file (cut short?)", ...); null when it found nothing, and
// always on Windows, whose loader tells no more than its error number.
const char* LastModuleFileProblem();

// The two hashes of a name that an ELF module's symbol tables are searched by (the GNU and the
// SysV one). Constant expressions, so that a constant name's hashes cost nothing at run time.
constexpr std::uint32_t GnuNameHash(const char* name) {
    std::uint32_t hash = 5381;
    for (; *name != '\0'; ++name)
        hash = hash * 33 + static_cast<unsigned char>(*name);
    return hash;
}

constexpr std::uint32_t SysvNameHash(const char* name) {
    std::uint32_t hash = 0;
    for (; *name != '\0'; ++name) {
        hash = (hash << 4) + static_cast<unsigned char>(*name);
        const std::uint32_t high = hash & 0xf0000000u;
        hash ^= high >> 24;
        hash &= ~high;
    }
    return hash;
}

// An entry point's name with its hashes. Declared `static constexpr` where the name is a
// constant, it is looked up by name at every call without hashing the name each time; Windows
// looks up by the name alone.
struct EntryPointName {
    constexpr explicit EntryPointName(const char* entryPoint)
        : name(entryPoint), gnuHash(GnuNameHash(entryPoint)), sysvHash(SysvNameHash(entryPoint)) {}

    const char* name;
    std::uint32_t gnuHash;
    std::uint32_t sysvHash;
};

// Address of an entry point that the module itself exports, never one of a module it
// depends on (GetProcAddress), or null (last error 127).
void* FindEntryPoint(ModuleHandle module, const EntryPointName& name);
inline void* FindEntryPoint(ModuleHandle module, const char* name) {
    return FindEntryPoint(module, EntryPointName(name));
}

// Drops one reference to the module.
void UnloadModule(ModuleHandle module);

// The file the loaded module came from, as the loader names it: on Windows
// GetModuleFileNameA's path (in the ANSI code page, as LoadLibraryA takes names); on POSIX the
// loader's path of it, made absolute from the working directory when the loader holds a
// relative one. Empty when unknown.
std::string LoadedModuleFile(ModuleHandle module);

} // namespace platform
} // namespace VEKO_KALM

// Dynamic modules: loading one, looking up its entry points, freeing it, and what was wrong
// with a module file that could not be loaded. Failures leave their reason in
// LastErrorCode() (last_error.h).
#pragma once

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

// Address of an entry point that the module itself exports, never one of a module it
// depends on (GetProcAddress), or null (last error 127).
void* FindEntryPoint(ModuleHandle module, const char* name);

// Drops one reference to the module.
void UnloadModule(ModuleHandle module);

} // namespace platform
} // namespace VEKO_KALM

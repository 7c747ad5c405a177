// How the POSIX layer finds and opens a module file the way LoadLibraryA does.
#pragma once

#include <cstdint>
#include <string>

namespace VEKO_KALM {
namespace platform {
namespace posix {

// Opens the module with dlopen (RTLD_NOW, RTLD_LOCAL). A name with a path separator is
// opened as that path; a bare name is searched in the Windows safe-search order: the
// executable's directory, the loader's default, the working directory, each PATH
// directory; with ROVIKIF_MODULE_SEARCH=safe (read at the process's first load) the first
// two only. Null on failure, with the Windows error number in LastErrorCode().
void* OpenModuleFile(const char* name);

// The Windows error number for a failed dlopen with dlerror's message: 126 the module or a
// dependency not found, 127 an import that no loaded module defines, 193 anything else (a
// file that is not a module).
std::uint32_t LoadFailureCode(const char* message);

// The loader's file name for a module name: backslashes become slashes, a last component
// without a dot gets ".so", a trailing dot is dropped (it means "no extension").
std::string ModuleFileName(const char* name);

// The places of the bare-name search besides the loader's own and PATH's
// (module_search_mode.h), in its order: the executable's directory, the working directory.
// Only a regular file ends the search.
std::string ExecutableDirectory();
std::string WorkingDirectory();
bool IsFile(const std::string& path);

// The dlopen handle behind a ModuleHandle of this layer (null for a null module).
void* DlopenHandle(void* module);

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM

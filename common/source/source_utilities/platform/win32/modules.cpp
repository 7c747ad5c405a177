// Dynamic modules on Windows: the system loader as it is.
#include "../modules.h"

#include "../module_search_mode.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace VEKO_KALM {
namespace platform {

extern const char kPathListSeparator = ';';

namespace {

// A drive ("C:name") counts as path information too: such a name is never searched for.
bool HasPathInformation(const char* name) {
    return std::strpbrk(name, "\\/:") != nullptr;
}

} // namespace

// The safe flags leave out the working directory and PATH, for the module and for the
// dependencies the loader looks for on its behalf.
ModuleHandle LoadModule(const char* name) {
    if (SafeModuleSearch() && !HasPathInformation(name))
        return reinterpret_cast<ModuleHandle>(::LoadLibraryExA(
            name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32));
    return reinterpret_cast<ModuleHandle>(::LoadLibraryA(name));
}

void* FindEntryPoint(ModuleHandle module, const EntryPointName& name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name.name));
}

void UnloadModule(ModuleHandle module) {
    ::FreeLibrary(static_cast<HMODULE>(module));
}

std::string LoadedModuleFile(ModuleHandle module) {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameA(static_cast<HMODULE>(module), &path[0],
                                                  static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::string();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

const char* LastModuleFileProblem() {
    return nullptr;
}

} // namespace platform
} // namespace VEKO_KALM

// Dynamic modules on Windows: the system loader as it is.
#include "../modules.h"

#include <windows.h>

namespace VEKO_KALM {
namespace platform {

ModuleHandle LoadModule(const char* name) {
    return reinterpret_cast<ModuleHandle>(::LoadLibraryA(name));
}

void* FindEntryPoint(ModuleHandle module, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(ModuleHandle module) {
    ::FreeLibrary(static_cast<HMODULE>(module));
}

const char* LastModuleFileProblem() {
    return nullptr;
}

} // namespace platform
} // namespace VEKO_KALM

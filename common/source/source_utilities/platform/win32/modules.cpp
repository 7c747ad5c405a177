#include "../platform.h"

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

std::uint32_t LastErrorCode() {
    return ::GetLastError();
}

void SetLastErrorCode(std::uint32_t code) {
    ::SetLastError(code);
}

const char* LastModuleFileProblem() {
    return nullptr;
}

} // namespace platform
} // namespace VEKO_KALM

// The CPU descriptor classes reached through the built library, as a host reaches them.
#include "library_export.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace rovikif_test {

const void* LibraryExport(const std::string& name) {
#ifdef _WIN32
    HMODULE library = GetModuleHandleA("RovikIF.dll");
    if (library == nullptr)
        return nullptr;
    return reinterpret_cast<const void*>(GetProcAddress(library, name.c_str()));
#else
    // Already loaded as this program's dependency: no new load.
    void* library = dlopen("librovikif.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return nullptr;
    const void* symbol = dlsym(library, name.c_str());
    dlclose(library);
    return symbol;
#endif
}

} // namespace rovikif_test

#include "../platform.h"
#include "last_error.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

namespace VEKO_KALM {
namespace platform {

namespace {

// The loader's file name for a module name: a last component without a dot gets ".so",
// a trailing dot is dropped (it means "no extension").
std::string ModuleFileName(const char* name) {
    std::string file = posix::ToPosixPath(name);
    const std::string::size_type slash = file.rfind('/');
    const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
    const std::string::size_type dot = file.find('.', start);
    if (dot == std::string::npos)
        file += ".so";
    else if (!file.empty() && file.back() == '.')
        file.pop_back();
    return file;
}

} // namespace

ModuleHandle LoadModule(const char* name) {
    const std::string file = ModuleFileName(name);
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const bool exists =
            file.find('/') != std::string::npos && ::access(file.c_str(), F_OK) == 0;
        posix::SetLastErrorCode(exists ? kErrorBadModuleFormat : kErrorModuleNotFound);
    }
    return handle;
}

void* FindEntryPoint(ModuleHandle module, const char* name) {
    void* address = ::dlsym(module, name);
    if (address == nullptr)
        posix::SetLastErrorCode(kErrorProcNotFound);
    return address;
}

void UnloadModule(ModuleHandle module) {
    ::dlclose(module);
}

} // namespace platform
} // namespace VEKO_KALM

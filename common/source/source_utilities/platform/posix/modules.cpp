#include "../platform.h"
#include "last_error.h"
#include "module_files.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace VEKO_KALM {
namespace platform {

namespace {

struct Segment {
    std::uintptr_t begin;
    std::uintptr_t end;
};

// What a ModuleHandle points at on POSIX: the dlopen handle and the address ranges of the
// module's own loaded segments. dlsym also searches the module's dependencies, while
// GetProcAddress reads only the module's own exports; an address found outside these
// ranges belongs to another module.
struct LoadedModule {
    void* handle;
    std::vector<Segment> segments;

    bool Defines(const void* address) const {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        for (const Segment& segment : segments) {
            if (at >= segment.begin && at < segment.end)
                return true;
        }
        return false;
    }
};

struct SegmentSearch {
    const link_map* map;
    std::vector<Segment>* segments;
};

int CollectSegments(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<SegmentSearch*>(data);
    if (info->dlpi_addr != search->map->l_addr ||
        std::strcmp(info->dlpi_name, search->map->l_name) != 0)
        return 0;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD) {
            const std::uintptr_t begin = info->dlpi_addr + header.p_vaddr;
            search->segments->push_back({begin, begin + header.p_memsz});
        }
    }
    return 1;
}

std::vector<Segment> LoadedSegments(void* handle) {
    std::vector<Segment> segments;
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) {
        SegmentSearch search{map, &segments};
        ::dl_iterate_phdr(&CollectSegments, &search);
    }
    return segments;
}

} // namespace

ModuleHandle LoadModule(const char* name) {
    void* handle = posix::OpenModuleFile(name);
    if (handle == nullptr)
        return nullptr;
    auto* module = new (std::nothrow) LoadedModule{handle, {}};
    if (module == nullptr) {
        ::dlclose(handle);
        posix::SetLastErrorCode(kErrorNotEnoughMemory);
        return nullptr;
    }
    try {
        module->segments = LoadedSegments(handle);
    } catch (const std::bad_alloc&) {
        // Without its segments the module answers no look-up.
    }
    return module;
}

void* FindEntryPoint(ModuleHandle module, const char* name) {
    const auto* loaded = static_cast<const LoadedModule*>(module);
    void* address = ::dlsym(loaded->handle, name);
    if (address == nullptr || !loaded->Defines(address)) {
        posix::SetLastErrorCode(kErrorProcNotFound);
        return nullptr;
    }
    return address;
}

void* posix::DlopenHandle(void* module) {
    return module != nullptr ? static_cast<const LoadedModule*>(module)->handle : nullptr;
}

void UnloadModule(ModuleHandle module) {
    auto* loaded = static_cast<LoadedModule*>(module);
    if (loaded == nullptr)
        return;
    ::dlclose(loaded->handle);
    delete loaded;
}

} // namespace platform
} // namespace VEKO_KALM

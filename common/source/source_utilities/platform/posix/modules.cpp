// Dynamic modules on POSIX: dlopen's handles, with the segments that tell a module's own
// exports from its dependencies'.
#include "../modules.h"

#include "../fork.h"
#include "../last_error.h"
#include "../processes.h"
#include "module_files.h"
#include "module_symbols.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace VEKO_KALM {
namespace platform {

namespace {

struct Segment {
    std::uintptr_t begin;
    std::uintptr_t size;

    bool Holds(std::uintptr_t at) const { return at - begin < size; }
};

// Most objects have two to five loadable segments; more go to a list of their own.
constexpr std::size_t kInlineSegments = 6;

// What a ModuleHandle points at on POSIX: the dlopen handle and the address ranges of the
// module's own loaded segments. dlsym also searches the module's dependencies, while
// GetProcAddress reads only the module's own exports; an address found outside these
// ranges belongs to another module.
//
// dlopen gives every load of one object the same handle, so the loads of one object share
// one record, counted like the loader counts its handle: the record and its ranges stay in
// the cache for every system of a module.
struct LoadedModule {
    void* handle;
    std::size_t references;
    LoadedModule* next;
    // The module's own dynamic symbols, where look-ups are answered.
    posix::ModuleSymbols symbols;
    // The executable segments first: entry points are functions.
    Segment segments[kInlineSegments];
    std::vector<Segment> moreSegments;

    bool Defines(const void* address) const {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        // Unused places hold empty ranges.
        for (const Segment& segment : segments) {
            if (segment.Holds(at))
                return true;
        }
        for (const Segment& segment : moreSegments) {
            if (segment.Holds(at))
                return true;
        }
        return false;
    }
};

struct SegmentSearch {
    const link_map* map;
    const ElfW(Phdr) * headers;
    ElfW(Half) count;
};

int FindHeaders(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<SegmentSearch*>(data);
    if (info->dlpi_addr != search->map->l_addr ||
        std::strcmp(info->dlpi_name, search->map->l_name) != 0)
        return 0;
    search->headers = info->dlpi_phdr;
    search->count = info->dlpi_phnum;
    return 1;
}

// The object's program headers, which stay mapped while it is loaded: asked of the loader
// for this object alone where it can, otherwise found among all loaded objects.
SegmentSearch ProgramHeaders(void* handle) {
    SegmentSearch search{nullptr, nullptr, 0};
    link_map* map = nullptr;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr)
        return search;
    search.map = map;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 36))
    const ElfW(Phdr)* headers = nullptr;
    const int count = ::dlinfo(handle, RTLD_DI_PHDR, &headers);
    if (count > 0 && headers != nullptr) {
        search.headers = headers;
        search.count = static_cast<ElfW(Half)>(count);
        return search;
    }
#endif
    ::dl_iterate_phdr(&FindHeaders, &search);
    return search;
}

// Fills in the module's symbol tables and its segments, the executable ones first; false
// when memory runs out.
bool CollectSegments(LoadedModule& module) {
    const SegmentSearch search = ProgramHeaders(module.handle);
    module.symbols = posix::ModuleSymbols(search.map, search.headers, search.count);
    std::size_t count = 0;
    try {
        for (const bool executable : {true, false}) {
            for (ElfW(Half) i = 0; i < search.count; ++i) {
                const ElfW(Phdr)& header = search.headers[i];
                if (header.p_type != PT_LOAD || header.p_memsz == 0 ||
                    ((header.p_flags & PF_X) != 0) != executable)
                    continue;
                const Segment segment{search.map->l_addr + header.p_vaddr, header.p_memsz};
                if (count < kInlineSegments)
                    module.segments[count] = segment;
                else
                    module.moreSegments.push_back(segment);
                ++count;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The records of the loaded objects, one per dlopen handle, in a list: a process loads few
// objects. Loads and unloads on several threads meet here; the lock is never held across a
// call into the loader, which may run a module's constructors or destructors. Neither is ever
// destroyed, so a module freed during the process's exit, after other static objects are gone,
// still finds them; the lock is one a fork never catches held.
ForkHeldLock& ModulesLock() {
    static auto* lock = new ForkHeldLock;
    return *lock;
}
LoadedModule* modules = nullptr;

// The handle's record with one more reference, or null. Under ModulesLock().
LoadedModule* Share(void* handle) {
    for (LoadedModule* module = modules; module != nullptr; module = module->next) {
        if (module->handle == handle) {
            ++module->references;
            return module;
        }
    }
    return nullptr;
}

// The handle's record with one more reference, made if there is none; null when memory
// runs out.
LoadedModule* Acquire(void* handle) {
    {
        std::lock_guard<ForkHeldLock> hold(ModulesLock());
        if (LoadedModule* shared = Share(handle))
            return shared;
    }
    auto* made = new (std::nothrow) LoadedModule{handle, 1, nullptr, {}, {}, {}};
    if (made == nullptr)
        return nullptr;
    // Without its segments this load answers no look-up; it is not shared, so that a later
    // load tries again.
    if (!CollectSegments(*made)) {
        std::fill(std::begin(made->segments), std::end(made->segments), Segment{0, 0});
        made->symbols = posix::ModuleSymbols();
        made->moreSegments.clear();
        return made;
    }
    std::lock_guard<ForkHeldLock> hold(ModulesLock());
    // Another thread may have loaded the object meanwhile.
    if (LoadedModule* shared = Share(handle)) {
        delete made;
        return shared;
    }
    made->next = modules;
    modules = made;
    return made;
}

// Drops a reference; true when it was the last one and the record is out of the list (or
// was never in it).
bool Release(LoadedModule* module) {
    std::lock_guard<ForkHeldLock> hold(ModulesLock());
    if (--module->references != 0)
        return false;
    for (LoadedModule** link = &modules; *link != nullptr; link = &(*link)->next) {
        if (*link == module) {
            *link = module->next;
            break;
        }
    }
    return true;
}

} // namespace

namespace {

// Loads and unloads one at a time, the loader's own work and the reading of what it made (the
// link map, the dynamic section) together: the loader serialises its own work anyway, and so
// a thread that reads the tables of an object another thread's load made is ordered after that
// load where tools that check threads can see it. Its holder may take it again: a module's
// constructor or destructor may load or free modules. A fork waits for a load or an unload
// under way, so that the child holds the modules whole.
ForkHeldLock& LoaderLock() {
    static auto* lock = new ForkHeldLock; // outlives every static destructor
    return *lock;
}

} // namespace

// A load and an unload are never cut off half done by a cancel: the loader's own state, the
// module's constructors and destructors and the record here stay whole.
ModuleHandle LoadModule(const char* name) {
    const CancellationOff uncancelled;
    std::lock_guard<ForkHeldLock> hold(LoaderLock());
    void* handle = posix::OpenModuleFile(name);
    if (handle == nullptr)
        return nullptr;
    LoadedModule* module = Acquire(handle);
    if (module == nullptr) {
        ::dlclose(handle);
        SetLastErrorCode(kErrorNotEnoughMemory);
        return nullptr;
    }
    return module;
}

// The module's own tables answer without the loader's lock, which dlsym takes; what they
// cannot resolve (an indirect function, a unique symbol) is asked of dlsym, which also searches the
// module's dependencies, so its answer is kept only when it lies in the module's own segments.
void* FindEntryPoint(ModuleHandle module, const EntryPointName& name) {
    const auto* loaded = static_cast<const LoadedModule*>(module);
    void* address = nullptr;
    switch (loaded->symbols.Find(name, address)) {
    case posix::ModuleSymbols::Outcome::kFound:
        // An absolute symbol, or a value that a damaged table made up, lies outside the
        // module: no entry point of it.
        if (loaded->Defines(address))
            return address;
        SetLastErrorCode(kErrorProcNotFound);
        return nullptr;
    case posix::ModuleSymbols::Outcome::kNotDefined:
        SetLastErrorCode(kErrorProcNotFound);
        return nullptr;
    case posix::ModuleSymbols::Outcome::kUnknown:
        break;
    }
    address = ::dlsym(loaded->handle, name.name);
    if (address == nullptr || !loaded->Defines(address)) {
        SetLastErrorCode(kErrorProcNotFound);
        return nullptr;
    }
    return address;
}

void* posix::DlopenHandle(void* module) {
    return module != nullptr ? static_cast<const LoadedModule*>(module)->handle : nullptr;
}

// The link map's name is the path the loader opened: relative when the name or a search
// directory it came from was.
std::string LoadedModuleFile(ModuleHandle module) {
    link_map* map = nullptr;
    void* handle = posix::DlopenHandle(module);
    if (handle == nullptr || ::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr ||
        map->l_name == nullptr || map->l_name[0] == '\0')
        return std::string();
    if (map->l_name[0] == '/')
        return map->l_name;
    const std::string directory = posix::WorkingDirectory();
    return directory.empty() ? std::string() : directory + "/" + map->l_name;
}

void UnloadModule(ModuleHandle module) {
    auto* loaded = static_cast<LoadedModule*>(module);
    if (loaded == nullptr)
        return;
    const CancellationOff uncancelled;
    std::lock_guard<ForkHeldLock> hold(LoaderLock());
    void* const handle = loaded->handle;
    if (Release(loaded))
        delete loaded;
    ::dlclose(handle);
}

} // namespace platform
} // namespace VEKO_KALM

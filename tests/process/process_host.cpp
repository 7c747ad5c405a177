// A host that loads RovikIF at run time, as debuggers that find it by path do, and ends in
// one of the ways a host may end while systems are still created.
//   process_host exit <library>     creates systems and ends, freeing nothing
//   process_host unload <library>   creates systems, frees the library and checks that the
//                                   entity modules went with it; then once more
// The exit status is 0 when every check held; a message on standard error says which did not.
#include "rovikif/rovikif.h"

#include "entity_module.h"
#include "platform/modules.h"
#include "process_footprint.h"
#include "test_support.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace platform = VEKO_KALM::platform;

namespace {

using CreateSystemFn = decltype(&CreateSystem);
using ResetSystemFn = decltype(&ResetSystem);

// The exports a host reaches by name.
struct Library {
    platform::ModuleHandle module = nullptr;
    CreateSystemFn create = nullptr;
    ResetSystemFn reset = nullptr;
};

bool Fail(const char* check) {
    std::fprintf(stderr, "process_host: %s\n", check);
    return false;
}

bool Open(const std::string& path, Library& library) {
    library.module = platform::LoadModule(path.c_str());
    if (library.module == nullptr)
        return Fail("the library does not load");
    library.create =
        reinterpret_cast<CreateSystemFn>(platform::FindEntryPoint(library.module, "CreateSystem"));
    library.reset =
        reinterpret_cast<ResetSystemFn>(platform::FindEntryPoint(library.module, "ResetSystem"));
    return library.create != nullptr && library.reset != nullptr ? true
                                                                 : Fail("an export is missing");
}

// Creates systems 1 to 3 on two entity modules, marked while the library holds them, and
// calls into each; the entity modules are then held by the library alone.
bool CreateSystems(const Library& library) {
    rovikif_test::EntityModule full("entity_full");
    rovikif_test::EntityModule noRelease("entity_no_release");
    char* text = nullptr;
    for (int id = 1; id <= 3; ++id) {
        const std::string& path = id == 3 ? noRelease.Path() : full.Path();
        if (library.create(id, path, nullptr, nullptr, &text) != 0 || library.reset(id, &text) != 0)
            return Fail("a system was not created");
    }
    full.Mark();
    noRelease.Mark();
    return true;
}

bool EntityModulesFreed() {
    for (const char* variant : {"entity_full", "entity_no_release"}) {
        if (rovikif_test::ModuleIsLoaded(rovikif_test::EntityPath(variant)))
            return Fail("an entity module is still loaded after the library was freed");
        // Loaded again, it starts afresh.
        rovikif_test::EntityModule reloaded(variant);
        if (reloaded.IsMarked())
            return Fail("an entity module kept its state across the library's unload");
    }
    return true;
}

int EndWithSystemsCreated(const std::string& libraryPath) {
    // Held to the end, as a host holds the library it never frees.
    static Library library;
    if (!Open(libraryPath, library) || !CreateSystems(library))
        return 1;
    // Neither the systems nor the library are released: the process ends with both.
    return 0;
}

int UnloadWithSystemsCreated(const std::string& libraryPath) {
    for (int round = 0; round < 2; ++round) {
        Library library;
        if (!Open(libraryPath, library) || !CreateSystems(library))
            return 1;
        platform::UnloadModule(library.module);
        if (!EntityModulesFreed())
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "exit") == 0)
        return EndWithSystemsCreated(rovikif_test::NativeBuildPath(argv[2]));
    if (argc == 3 && std::strcmp(argv[1], "unload") == 0)
        return UnloadWithSystemsCreated(rovikif_test::NativeBuildPath(argv[2]));
    std::fprintf(stderr, "usage: process_host exit|unload <library>\n");
    return 2;
}

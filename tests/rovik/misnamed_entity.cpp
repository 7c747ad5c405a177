// An entity module with the mistakes rovik check looks for: an entry point exported under
// its C++ name (no extern "C"), and entry points named after RovikIF's exports instead of
// the names RovikIF looks up.
#include "rovikif/rovikif_entity.h"

extern "C" ROVIKIF_ENTITY_EXPORT int CreateSystem(int, void*, void*, char**) {
    return 0;
}

extern "C" ROVIKIF_ENTITY_EXPORT int ReleaseSystem(int, char**) {
    return 0;
}

// Missing extern "C": exported under its mangled name only.
ROVIKIF_ENTITY_EXPORT int ProgramRovik(void*, int, int, void*, char**) {
    return 0;
}

extern "C" ROVIKIF_ENTITY_EXPORT bool HasPreciseBP(int, bool, char**) {
    return true;
}

extern "C" ROVIKIF_ENTITY_EXPORT int UpdateOnMemoryMapChange(int, char**) {
    return 0;
}

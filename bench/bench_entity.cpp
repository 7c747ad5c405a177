// The entity module of the benchmarks: each entry point does the least a module can do, so
// that what the benchmarks time is the dispatch around it.
#include "rovikif/rovikif_entity.h"

extern "C" {

ROVIKIF_ENTITY_EXPORT int CreateSystem(int, void*, void*, char**) {
    return 0;
}

ROVIKIF_ENTITY_EXPORT int ReleaseSystem(int, char**) {
    return 0;
}

ROVIKIF_ENTITY_EXPORT int ReadCounterValue(int systemId, int counter, int part, void* value,
                                           char**) {
    *static_cast<int*>(value) = systemId + counter + part;
    return 0;
}

// The older form of an entry point whose newer form (ReleaseRovikForRestart) the module lacks:
// the library tries the newer one first at every call.
ROVIKIF_ENTITY_EXPORT int ReleaseRovik(int systemId, int unit, char**) {
    return systemId + unit;
}

} // extern "C"

// A small library that a test entity module imports from. The build without the value
// stands for a dependency that lacks an import the module needs.
#include "rovikif/rovikif_entity.h"

extern "C" ROVIKIF_ENTITY_EXPORT int RovikTestDependency_Present() {
    return 1;
}

#ifndef TEST_DEPENDENCY_WITHOUT_VALUE
extern "C" ROVIKIF_ENTITY_EXPORT int RovikTestDependency_Value() {
    return 42;
}
#endif

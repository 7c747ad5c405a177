// Makes a test entity module import a function from the small test library.
#include "rovikif/rovikif_entity.h"

extern "C" int RovikTestDependency_Value();

extern "C" ROVIKIF_ENTITY_EXPORT int TestEntity_DependencyValue() {
    return RovikTestDependency_Value();
}

// Makes a test entity module call its own entry points from another of its source files, as a
// module's CreateSystem calling its own ReleaseSystem to clean up after a failure does. A test
// hands TestEntity_ReleaseOwnSystem to the module's CreateSystem as its callback
// (test_entity_control.h), so that the creation calls the module's ReleaseSystem and answers
// what that call answered.
//
// The calls name functions that this file does not define, so the compiler calls them by name
// and the linker makes a PLT entry for each: unless the module is linked with -Wl,-Bsymbolic,
// the loader binds each to the first definition of the name in the process.
#include "rovikif/rovikif_entity.h"

extern "C" {
#ifndef TEST_ENTITY_WITHOUT_ReleaseSystem
int ReleaseSystem(int systemId, char** errorText);
#endif
int GetCurrentState(int systemId, int selector, char** errorText);
}

namespace {

// The error text of the latest call of an own entry point.
const char* ownCallText = nullptr;

} // namespace

#ifndef TEST_ENTITY_WITHOUT_ReleaseSystem
extern "C" ROVIKIF_ENTITY_EXPORT long long TestEntity_ReleaseOwnSystem(long long systemId) {
    char* text = nullptr;
    const int result = ReleaseSystem(static_cast<int>(systemId), &text);
    ownCallText = text;
    return result;
}
#endif

// Gives the module a second entry point that its own code calls, for the tests that read the
// module file.
extern "C" ROVIKIF_ENTITY_EXPORT long long TestEntity_OwnCurrentState(long long systemId) {
    char* text = nullptr;
    const int result = GetCurrentState(static_cast<int>(systemId), 0, &text);
    ownCallText = text;
    return result;
}

extern "C" ROVIKIF_ENTITY_EXPORT const char* TestEntity_OwnCallText() {
    return ownCallText;
}

// An entity module with the mistakes rovik check looks for: an entry point exported under
// its C++ name (no extern "C"), entry points named after RovikIF's exports instead of the
// names RovikIF looks up, and names misspelt: a letter left out, a letter's case. Exports of
// its own that are no near miss stand beside them: a name far from every entry point's, one
// two letters off an entry point's (another function, as a real library's names are), one
// nearest to an entry point that the module exports under its right name, and a function of a
// namespace that bears an entry point's name (no missing extern "C").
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

// ReadCounterValue with a letter left out.
extern "C" ROVIKIF_ENTITY_EXPORT int ReadCountrValue(int, int, int, void*, char**) {
    return 0;
}

// ReserveEmuPin in the wrong case.
extern "C" ROVIKIF_ENTITY_EXPORT int reserveEmuPin(int, int, void*, char**) {
    return 0;
}

// Far from every entry point's name.
extern "C" ROVIKIF_ENTITY_EXPORT int ModuleBuildNumber() {
    return 7;
}

// A letter off ReleaseSystem, which the module exports as it should, and three off
// ResetSystem, which it does not: nearest to a name exported, it is no near miss.
extern "C" ROVIKIF_ENTITY_EXPORT int ReleseSystem(int, char**) {
    return 0;
}

// Two letters off ReadTimerValue: another name, not a slip of it.
extern "C" ROVIKIF_ENTITY_EXPORT int ReadTimrVlue(int, int, int, void*, char**) {
    return 0;
}

// CreateMacro of a namespace of the module's own, under its C++ name.
namespace tools {
ROVIKIF_ENTITY_EXPORT int CreateMacro(void*, int, void*, char**) {
    return 0;
}
} // namespace tools

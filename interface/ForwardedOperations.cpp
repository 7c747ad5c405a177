// The exports that RovikIF passes on to the system's entity module, expanded from the
// operation list: each names the export (for the record of an error caught at its
// boundary), the registry key, the entry point, the answer for a system without a module
// and the arguments the module receives. The three forwarders whose bodies the list cannot
// say are written by hand below.
#include "rovikif/rovikif.h"
#include "rovikif/rovikif_entity.h"

#include "Forwarding.h"
#include "OperationList.h"
#include "TraceControl.h"

#include <type_traits>

using namespace rovikif;

#define FORWARDER extern "C" ROVIKIF_API

#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)             \
    FORWARDER Result Export(ROVIKIF_DECLARE_PARAMETERS(Parameters), char** errorText) {            \
        return Forward<RovikEntity_##EntryPoint##_fn>(#Export, systemId, #EntryPoint, NotLoaded,   \
                                                      errorText,                                   \
                                                      ROVIKIF_PASS_ARGUMENTS(PassedOn));           \
    }
#include "RovikOperations.def"

// The hand-written forwarders keep the parameters of their rows.
#define ROVIKIF_FORWARDED_BY_HAND(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)     \
    static_assert(std::is_same_v<decltype(&Export),                                                \
                                 Result (*)(ROVIKIF_PARAMETER_TYPES(Parameters), char**)>,         \
                  "the parameters of " #Export " differ from its row");
#include "RovikOperations.def"

// The dispatch would leave the n-out as the host had it for a system without a module.
FORWARDER int BreakpointSizeIsRequired(int systemId, int* sizeRequired, char** errorText) {
    *sizeRequired = 0;
    return Forward<RovikEntity_BreakpointSizeIsRequired_fn>(
        __func__, systemId, "BreakpointSizeIsRequired", kNotLoadedZero, errorText, systemId,
        sizeRequired);
}

// Prefers the entry point that takes the restart flag; older modules only have the other.
FORWARDER int ReleaseRovik(int systemId, int unit, bool restart, char** errorText) {
    return Dispatch(__func__, systemId, kNotLoadedOne, errorText, [&](VEKO_KALM::uDll& entity) {
        if (auto withRestart =
                Lookup<RovikEntity_ReleaseRovikForRestart_fn>(entity, "ReleaseRovikForRestart"))
            return withRestart(systemId, unit, restart, errorText);
        if (auto plain = Lookup<RovikEntity_ReleaseRovik_fn>(entity, "ReleaseRovik"))
            return plain(systemId, unit, errorText);
        return 0;
    });
}

// Traced for every system, with or without a module.
FORWARDER int UpdateOnMemoryMapChange(int systemId, char** errorText) {
    *errorText = nullptr;
    const CallGuard guard(systemId);
    return GuardExport(__func__, errorText, 0, [&] {
        VEKO_KALM::TraceLine(VEKO_KALM::kTraceWarning, "RovikIF: Update Memory Map");
        return DispatchUnguarded(guard, kNotLoadedZero, errorText,
                                 CallEntryPoint<RovikEntity_UpdateMemoryMap_fn, int>(
                                     "UpdateMemoryMap", errorText, systemId));
    });
}

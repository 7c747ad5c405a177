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

#include <optional>
#include <type_traits>

using namespace rovikif;

#define FORWARDER extern "C" ROVIKIF_API

#define ROVIKIF_FORWARDED(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)             \
    FORWARDER Result Export(ROVIKIF_DECLARE_PARAMETERS(Parameters), char** errorText) {            \
        static constexpr EntryPointName entryPoint(#EntryPoint);                                   \
        if (ForwardedCallTraced())                                                                 \
            return ForwardTraced<RovikEntity_##EntryPoint##_fn, Result>(                           \
                #Export, systemId, entryPoint, NotLoaded, errorText,                               \
                [&](TracedCall& traced) { ROVIKIF_TRACE_ARGUMENTS(Parameters) },                   \
                ROVIKIF_PASS_ARGUMENTS(PassedOn));                                                 \
        return Forward<RovikEntity_##EntryPoint##_fn>(#Export, systemId, entryPoint, NotLoaded,    \
                                                      errorText,                                   \
                                                      ROVIKIF_PASS_ARGUMENTS(PassedOn));           \
    }
// Written by hand below.
#define ROVIKIF_FORWARDED_BY_HAND(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)
#include "RovikOperations.def"

// The traced arguments of the hand-written forwarders, by the names of their rows.
namespace {
#define ROVIKIF_FORWARDED_BY_HAND(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)     \
    void TraceArgumentsOf##Export(TracedCall& traced, ROVIKIF_DECLARE_PARAMETERS(Parameters)) {    \
        ROVIKIF_TRACE_ARGUMENTS(Parameters)                                                        \
    }
#include "RovikOperations.def"
} // namespace

// The hand-written forwarders keep the parameters of their rows.
#define ROVIKIF_FORWARDED_BY_HAND(Result, Export, EntryPoint, NotLoaded, Parameters, PassedOn)     \
    static_assert(std::is_same_v<decltype(&Export),                                                \
                                 Result (*)(ROVIKIF_PARAMETER_TYPES(Parameters), char**)>,         \
                  "the parameters of " #Export " differ from its row");
#include "RovikOperations.def"

// The dispatch would leave the n-out as the host had it for a system without a module.
FORWARDER int BreakpointSizeIsRequired(int systemId, int* sizeRequired, char** errorText) {
    static constexpr EntryPointName entryPoint("BreakpointSizeIsRequired");
    *sizeRequired = 0;
    if (ForwardedCallTraced()) {
        TracedCall traced(__func__);
        CallOutcome outcome;
        const int result =
            Dispatch(__func__, systemId, kNotLoadedZero, errorText,
                     CallEntryPointTraced<RovikEntity_BreakpointSizeIsRequired_fn, int>(
                         entryPoint, errorText, outcome, systemId, sizeRequired));
        TraceArgumentsOfBreakpointSizeIsRequired(traced, systemId, sizeRequired);
        traced.Finish(systemId, result, outcome, *errorText);
        return result;
    }
    return Forward<RovikEntity_BreakpointSizeIsRequired_fn>(
        __func__, systemId, entryPoint, kNotLoadedZero, errorText, systemId, sizeRequired);
}

// Prefers the entry point that takes the restart flag; older modules only have the other.
namespace {

constexpr EntryPointName kReleaseRovikForRestart("ReleaseRovikForRestart");
constexpr EntryPointName kReleaseRovik("ReleaseRovik");

int DispatchReleaseRovik(int systemId, int unit, bool restart, char** errorText,
                         CallOutcome& outcome) {
    return Dispatch(
        "ReleaseRovik", systemId, kNotLoadedOne, errorText, [&](VEKO_KALM::uDll& entity) {
            outcome.answered = Answered::kModule;
            if (auto withRestart = LookupPreferred<RovikEntity_ReleaseRovikForRestart_fn>(
                    entity, kReleaseRovikForRestart))
                return withRestart(systemId, unit, restart, errorText);
            if (auto plain = Lookup<RovikEntity_ReleaseRovik_fn>(entity, kReleaseRovik))
                return plain(systemId, unit, errorText);
            outcome = {Answered::kMissing, "ReleaseRovik"};
            return 0;
        });
}

} // namespace

FORWARDER int ReleaseRovik(int systemId, int unit, bool restart, char** errorText) {
    CallOutcome outcome;
    if (!ForwardedCallTraced())
        return DispatchReleaseRovik(systemId, unit, restart, errorText, outcome);
    TracedCall traced(__func__);
    const int result = DispatchReleaseRovik(systemId, unit, restart, errorText, outcome);
    TraceArgumentsOfReleaseRovik(traced, systemId, unit, restart);
    traced.Finish(systemId, result, outcome, *errorText);
    return result;
}

// Traced for every system, with or without a module.
FORWARDER int UpdateOnMemoryMapChange(int systemId, char** errorText) {
    static constexpr EntryPointName entryPoint("UpdateMemoryMap");
    const char* const exportName = __func__;
    std::optional<TracedCall> traced;
    if (ForwardedCallTraced())
        traced.emplace(exportName);
    CallOutcome outcome;
    *errorText = nullptr;
    const int result = [&] {
        const CallGuard guard(systemId);
        return GuardExport(exportName, errorText, 0, [&] {
            VEKO_KALM::TraceLine(VEKO_KALM::kTraceWarning, "RovikIF: Update Memory Map");
            return DispatchUnguarded(guard, kNotLoadedZero, errorText,
                                     CallEntryPointTraced<RovikEntity_UpdateMemoryMap_fn, int>(
                                         entryPoint, errorText, outcome, systemId));
        });
    }();
    if (traced) {
        TraceArgumentsOfUpdateOnMemoryMapChange(*traced, systemId);
        traced->Finish(systemId, result, outcome, *errorText);
    }
    return result;
}

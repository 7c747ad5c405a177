// The exports that RovikIF passes on to the system's entity module: one line each, naming
// the export (for the record of an error caught at its boundary), the registry key, the
// entry point, the answer for a system without a module and the arguments the module
// receives.
#include "rovikif/rovikif.h"
#include "rovikif/rovikif_entity.h"

#include "Forwarding.h"
#include "TraceControl.h"

using namespace rovikif;

#define FORWARDER extern "C" ROVIKIF_API

FORWARDER int BreakpointSizeIsRequired(int systemId, int* sizeRequired, char** errorText) {
    *sizeRequired = 0;
    return Forward<RovikEntity_BreakpointSizeIsRequired_fn>(
        __func__, systemId, "BreakpointSizeIsRequired", kNotLoadedZero, errorText, systemId,
        sizeRequired);
}

FORWARDER int RovikPreRun(int systemId, char** errorText) {
    return Forward<RovikEntity_RovikPreRun_fn>(__func__, systemId, "RovikPreRun",
                                               kNotLoadedZeroSilent, errorText, systemId);
}

FORWARDER bool CanAccessRegardlessOfExecution(int systemId, char** errorText) {
    return Forward<RovikEntity_CanAccessRegardlessOfExecution_fn>(
        __func__, systemId, "CanAccessRegardlessOfExecution", kNotLoadedFalse, errorText, systemId);
}

FORWARDER bool CanAccessWhileRunning(int systemId, char** errorText) {
    return Forward<RovikEntity_CanAccessWhileRunning_fn>(
        __func__, systemId, "CanAccessWhileRunning", kNotLoadedFalse, errorText, systemId);
}

FORWARDER long long ConvertCounterValue(int systemId, int counter, void* value, char** errorText) {
    return Forward<RovikEntity_ConvertCounterValue_fn>(__func__, systemId, "ConvertCounterValue",
                                                       kNotLoadedZero64, errorText, counter, value);
}

FORWARDER int CreateMacro(int systemId, void* macro, int kind, void* data, char** errorText) {
    return Forward<RovikEntity_CreateMacro_fn>(__func__, systemId, "CreateMacro", kNotLoadedZero,
                                               errorText, macro, kind, data);
}

FORWARDER int DSPHaltRefresh(int systemId, char** errorText) {
    return Forward<RovikEntity_DSPHaltRefresh_fn>(__func__, systemId, "DSPHaltRefresh",
                                                  kNotLoadedZeroSilent, errorText, systemId);
}

FORWARDER int DisableAllRovik(int systemId, char** errorText) {
    return Forward<RovikEntity_DisableAllRovik_fn>(__func__, systemId, "DisableAllRovik",
                                                   kNotLoadedZero, errorText, systemId);
}

FORWARDER int DisableRovik(int systemId, void* unit, int index, bool flag, char** errorText) {
    return Forward<RovikEntity_DisableRovik_fn>(__func__, systemId, "DisableRovik", kNotLoadedZero,
                                                errorText, systemId, unit, index, flag);
}

FORWARDER int EnableAllRovik(int systemId, char** errorText) {
    return Forward<RovikEntity_EnableAllRovik_fn>(__func__, systemId, "EnableAllRovik",
                                                  kNotLoadedZero, errorText, systemId);
}

FORWARDER int GetCounterRegIndex(int systemId, int counter, char** errorText) {
    return Forward<RovikEntity_GetCounterRegIndex_fn>(__func__, systemId, "GetCounterRegIndex",
                                                      kNotLoadedZero, errorText, counter);
}

FORWARDER int GetCurrentState(int systemId, int selector, char** errorText) {
    return Forward<RovikEntity_GetCurrentState_fn>(__func__, systemId, "GetCurrentState",
                                                   kNotLoadedZero, errorText, systemId, selector);
}

FORWARDER int GetDPMask(int systemId, void* unit, int index, void* mask, void* data,
                        char** errorText) {
    return Forward<RovikEntity_GetDPMask_fn>(__func__, systemId, "GetDPMask", kNotLoadedZero,
                                             errorText, unit, index, mask, data);
}

FORWARDER int GetStopCpuJobNumber(int systemId, char** errorText) {
    return Forward<RovikEntity_GetStopCpuJobNumber_fn>(__func__, systemId, "GetStopCpuJobNumber",
                                                       kNotLoadedZeroSilent, errorText, systemId);
}

FORWARDER int GetTimerRegIndex(int systemId, int timer, char** errorText) {
    return Forward<RovikEntity_GetTimerRegIndex_fn>(__func__, systemId, "GetTimerRegIndex",
                                                    kNotLoadedZero, errorText, timer);
}

FORWARDER bool HasPreciseBP(int systemId, bool flag, char** errorText) {
    return Forward<RovikEntity_HasPreciseHWBP_fn>(__func__, systemId, "HasPreciseHWBP",
                                                  kNotLoadedFalse, errorText, systemId, flag);
}

FORWARDER bool IsPreciseBP(int systemId, int kind, char** errorText) {
    return Forward<RovikEntity_IsPreciseHWBP_fn>(__func__, systemId, "IsPreciseHWBP",
                                                 kNotLoadedFalse, errorText, systemId, kind);
}

FORWARDER int ProgramRovik(void* unit, int systemId, int mode, void* data, char** errorText) {
    return Forward<RovikEntity_ProgramRovik_fn>(__func__, systemId, "ProgramRovik",
                                                kNotLoadedMinusOne, errorText, unit, systemId, mode,
                                                data);
}

FORWARDER int ProgramRovikInDetectMode(void* unit, int systemId, int mode, char** errorText) {
    return Forward<RovikEntity_ProgramRovikInDetectMode_fn>(
        __func__, systemId, "ProgramRovikInDetectMode", kNotLoadedMinusOne, errorText, unit,
        systemId, mode);
}

FORWARDER int ProgramRovikInTestMode(void* unit, int systemId, int mode, char** errorText) {
    return Forward<RovikEntity_ProgramRovikInTestMode_fn>(
        __func__, systemId, "ProgramRovikInTestMode", kNotLoadedMinusOne, errorText, unit, systemId,
        mode);
}

FORWARDER int ReadCounterValue(int systemId, int counter, int part, void* value, char** errorText) {
    return Forward<RovikEntity_ReadCounterValue_fn>(__func__, systemId, "ReadCounterValue",
                                                    kNotLoadedZero, errorText, systemId, counter,
                                                    part, value);
}

FORWARDER int ReadTimerValue(int systemId, int timer, int part, void* value, char** errorText) {
    return Forward<RovikEntity_ReadTimerValue_fn>(__func__, systemId, "ReadTimerValue",
                                                  kNotLoadedZero, errorText, systemId, timer, part,
                                                  value);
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

FORWARDER int ReleaseEmuPin(int systemId, int pin, char** errorText) {
    return Forward<RovikEntity_ReleaseEmuPin_fn>(__func__, systemId, "ReleaseEmuPin",
                                                 kNotLoadedZero, errorText, systemId, pin);
}

FORWARDER int ReserveEmuPin(int systemId, int pin, void* owner, char** errorText) {
    return Forward<RovikEntity_ReserveEmuPin_fn>(__func__, systemId, "ReserveEmuPin",
                                                 kNotLoadedZero, errorText, systemId, pin, owner);
}

FORWARDER int ResetSystem(int systemId, char** errorText) {
    return Forward<RovikEntity_ResetSystem_fn>(__func__, systemId, "ResetSystem", kNotLoadedOne,
                                               errorText, systemId);
}

// Traced for every system, with or without a module.
FORWARDER int UpdateOnMemoryMapChange(int systemId, char** errorText) {
    return GuardExport(__func__, errorText, 0, [&] {
        *errorText = nullptr;
        VEKO_KALM::TraceLine(VEKO_KALM::kTraceWarning, "RovikIF: Update Memory Map");
        return DispatchUnguarded(systemId, kNotLoadedZero, errorText,
                                 CallEntryPoint<RovikEntity_UpdateMemoryMap_fn, int>(
                                     "UpdateMemoryMap", errorText, systemId));
    });
}

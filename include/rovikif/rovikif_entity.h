/* Entry points of a RovikIF entity module.
 *
 * An entity module is a per-processor dynamic library that RovikIF loads for a target
 * system. RovikIF looks each entry point up by the name given here, at every call, and
 * calls it with exactly these arguments. A module exports the ones it implements, with C
 * linkage; RovikIF answers for any that are missing.
 *
 * Conventions: `errorText` is the host's error-text out-parameter, null on entry; a module
 * reports a message by storing a pointer to a text that stays readable after the call.
 *
 * Building a module for Linux: link it with -Wl,-Bsymbolic (as RovikIF's simulator is
 * linked). Without it, a call the module makes to one of its own entry points from another of
 * its source files goes through its PLT, and the loader binds it to the first definition of
 * the name in the process: RovikIF's own export of that name whenever the host links RovikIF.
 * Such a call then runs through RovikIF and gets RovikIF's answer instead of the module's own:
 * a CreateSystem that calls its own ReleaseSystem to clean up after a failure gets RovikIF's
 * ReleaseSystem, which answers 1 for a system whose creation is under way and changes nothing,
 * so the clean-up never runs. On Windows a module's calls to its own functions stay inside
 * it. `rovik check MODULE` names the entry points that a module's own code reaches so.
 */
#ifndef ROVIKIF_ENTITY_H
#define ROVIKIF_ENTITY_H

#if defined(_WIN32)
#define ROVIKIF_ENTITY_EXPORT __declspec(dllexport)
#else
#define ROVIKIF_ENTITY_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

/* System lifecycle. */
typedef int (*RovikEntity_CreateSystem_fn)(int systemId, void* hostData1, void* hostData2,
                                           char** errorText);
typedef int (*RovikEntity_ReleaseSystem_fn)(int systemId, char** errorText);

/* Forwarded operations, named as the module exports them. */
typedef int (*RovikEntity_BreakpointSizeIsRequired_fn)(int systemId, int* sizeRequired,
                                                       char** errorText);
typedef int (*RovikEntity_RovikPreRun_fn)(int systemId, char** errorText);
typedef bool (*RovikEntity_CanAccessRegardlessOfExecution_fn)(int systemId, char** errorText);
typedef bool (*RovikEntity_CanAccessWhileRunning_fn)(int systemId, char** errorText);
typedef int (*RovikEntity_ConvertCounterValue_fn)(int counter, void* value, char** errorText);
typedef int (*RovikEntity_CreateMacro_fn)(void* macro, int kind, void* value, char** errorText);
typedef int (*RovikEntity_DSPHaltRefresh_fn)(int systemId, char** errorText);
typedef int (*RovikEntity_DisableAllRovik_fn)(int systemId, char** errorText);
typedef int (*RovikEntity_DisableRovik_fn)(int systemId, void* job, int unit, bool free,
                                           char** errorText);
typedef int (*RovikEntity_EnableAllRovik_fn)(int systemId, char** errorText);
typedef int (*RovikEntity_GetCounterRegIndex_fn)(int counter, char** errorText);
typedef int (*RovikEntity_GetCurrentState_fn)(int systemId, int selector, char** errorText);
typedef int (*RovikEntity_GetDPMask_fn)(void* job, int comparator, void* mask, void* address,
                                        char** errorText);
typedef int (*RovikEntity_GetStopCpuJobNumber_fn)(int systemId, char** errorText);
typedef int (*RovikEntity_GetTimerRegIndex_fn)(int timer, char** errorText);
typedef bool (*RovikEntity_HasPreciseHWBP_fn)(int systemId, bool data, char** errorText);
typedef bool (*RovikEntity_IsPreciseHWBP_fn)(int systemId, int comparator, char** errorText);
typedef int (*RovikEntity_ProgramRovik_fn)(void* job, int systemId, int access, void* unit,
                                           char** errorText);
typedef int (*RovikEntity_ProgramRovikInDetectMode_fn)(void* job, int systemId, int access,
                                                       char** errorText);
typedef int (*RovikEntity_ProgramRovikInTestMode_fn)(void* job, int systemId, int access,
                                                     char** errorText);
typedef int (*RovikEntity_ReadCounterValue_fn)(int systemId, int counter, int part, void* value,
                                               char** errorText);
typedef int (*RovikEntity_ReadTimerValue_fn)(int systemId, int timer, int part, void* value,
                                             char** errorText);
typedef int (*RovikEntity_ReleaseRovikForRestart_fn)(int systemId, int unit, bool restart,
                                                     char** errorText);
typedef int (*RovikEntity_ReleaseRovik_fn)(int systemId, int unit, char** errorText);
typedef int (*RovikEntity_ReleaseEmuPin_fn)(int systemId, int pin, char** errorText);
typedef int (*RovikEntity_ReserveEmuPin_fn)(int systemId, int pin, void* owner, char** errorText);
typedef int (*RovikEntity_ResetSystem_fn)(int systemId, char** errorText);
typedef int (*RovikEntity_UpdateMemoryMap_fn)(int systemId, char** errorText);

#ifdef __cplusplus
}
#endif

#endif /* ROVIKIF_ENTITY_H */

// A stand-in entity module for the tests. Every entry point records the call it received
// and answers with what the test set up. Variants of this source leave entry points out
// through TEST_ENTITY_WITHOUT_<name> definitions.
#include "test_entity_control.h"

#include <cstring>
#include <stdexcept>

namespace {

struct Behaviour {
    char entryPoint[kTestEntityNameSize];
    int result;
    bool storesText;
    char text[kTestEntityTextSize];
    int throws; // TestEntityThrow
    char throwMessage[kTestEntityTextSize];
};

// Matches no standard exception type.
struct EntityOwnFailure {
    int code;
};

TestEntityCall calls[kTestEntityMaxCalls];
int callCount = 0;
Behaviour behaviours[64];
int behaviourCount = 0;
bool sizeRequiredSet = false;
int sizeRequiredValue = 0;
bool marked = false;

Behaviour* FindBehaviour(const char* entryPoint, bool create) {
    for (int i = 0; i < behaviourCount; ++i) {
        if (std::strcmp(behaviours[i].entryPoint, entryPoint) == 0)
            return &behaviours[i];
    }
    if (!create || behaviourCount == 64)
        return nullptr;
    Behaviour& added = behaviours[behaviourCount++];
    std::memset(&added, 0, sizeof(added));
    std::strncpy(added.entryPoint, entryPoint, sizeof(added.entryPoint) - 1);
    return &added;
}

template <typename T> std::int64_t Widen(T value) {
    return static_cast<std::int64_t>(value);
}
template <typename T> std::int64_t Widen(T* value) {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value));
}

// Records the call, applies the configured error text, and answers the configured result.
template <typename... Args> int Answer(const char* entryPoint, char** errorText, Args... args) {
    if (callCount < kTestEntityMaxCalls) {
        TestEntityCall& call = calls[callCount++];
        std::memset(&call, 0, sizeof(call));
        std::strncpy(call.entryPoint, entryPoint, sizeof(call.entryPoint) - 1);
        const std::int64_t values[] = {Widen(args)..., Widen(errorText)};
        call.argumentCount = static_cast<int>(sizeof...(Args)) + 1;
        for (int i = 0; i < call.argumentCount; ++i)
            call.arguments[i] = values[i];
        call.errorTextOnEntry = *errorText;
    }
    const Behaviour* behaviour = FindBehaviour(entryPoint, false);
    if (behaviour == nullptr)
        return 0;
    if (behaviour->storesText)
        *errorText = const_cast<char*>(behaviour->text);
    if (behaviour->throws == kTestEntityThrowsStandard)
        throw std::runtime_error(behaviour->throwMessage);
    if (behaviour->throws == kTestEntityThrowsOther)
        throw EntityOwnFailure{behaviour->result};
    return behaviour->result;
}

} // namespace

#define ENTRY extern "C" ROVIKIF_ENTITY_EXPORT

// ---- control surface ---------------------------------------------------------------------

ENTRY int TestEntity_CallCount() {
    return callCount;
}

ENTRY const TestEntityCall* TestEntity_GetCall(int index) {
    return index >= 0 && index < callCount ? &calls[index] : nullptr;
}

ENTRY void TestEntity_Reset() {
    callCount = 0;
    behaviourCount = 0;
    sizeRequiredSet = false;
}

ENTRY void TestEntity_SetResult(const char* entryPoint, int result) {
    if (Behaviour* behaviour = FindBehaviour(entryPoint, true))
        behaviour->result = result;
}

ENTRY void TestEntity_SetErrorText(const char* entryPoint, const char* text) {
    Behaviour* behaviour = FindBehaviour(entryPoint, true);
    if (behaviour == nullptr)
        return;
    behaviour->storesText = text != nullptr;
    if (text != nullptr) {
        std::strncpy(behaviour->text, text, sizeof(behaviour->text) - 1);
        behaviour->text[sizeof(behaviour->text) - 1] = '\0';
    }
}

ENTRY void TestEntity_SetThrow(const char* entryPoint, int kind, const char* message) {
    Behaviour* behaviour = FindBehaviour(entryPoint, true);
    if (behaviour == nullptr)
        return;
    behaviour->throws = kind;
    std::strncpy(behaviour->throwMessage, message != nullptr ? message : "",
                 sizeof(behaviour->throwMessage) - 1);
    behaviour->throwMessage[sizeof(behaviour->throwMessage) - 1] = '\0';
}

ENTRY void TestEntity_Mark() {
    marked = true;
}

ENTRY bool TestEntity_IsMarked() {
    return marked;
}

ENTRY void TestEntity_SetSizeRequired(int value) {
    sizeRequiredSet = true;
    sizeRequiredValue = value;
}

// ---- system lifecycle ----------------------------------------------------------------

#ifndef TEST_ENTITY_WITHOUT_CreateSystem
ENTRY int CreateSystem(int systemId, void* hostData1, void* hostData2, char** errorText) {
    return Answer("CreateSystem", errorText, systemId, hostData1, hostData2);
}
static_assert(sizeof(RovikEntity_CreateSystem_fn{&CreateSystem}) != 0, "signature");
#endif

#ifndef TEST_ENTITY_WITHOUT_ReleaseSystem
ENTRY int ReleaseSystem(int systemId, char** errorText) {
    return Answer("ReleaseSystem", errorText, systemId);
}
static_assert(sizeof(RovikEntity_ReleaseSystem_fn{&ReleaseSystem}) != 0, "signature");
#endif

// ---- forwarded operations --------------------------------------------------------------
//
// Each definition is checked against the published entry-point type, so that a change of
// either breaks the build.
#define CHECK_SIGNATURE(name)                                                                      \
    static_assert(sizeof(RovikEntity_##name##_fn{&name}) != 0, "signature of " #name)

#ifndef TEST_ENTITY_WITHOUT_FORWARDED

ENTRY int BreakpointSizeIsRequired(int systemId, int* sizeRequired, char** errorText) {
    if (sizeRequiredSet)
        *sizeRequired = sizeRequiredValue;
    return Answer("BreakpointSizeIsRequired", errorText, systemId, sizeRequired);
}
CHECK_SIGNATURE(BreakpointSizeIsRequired);

ENTRY int RovikPreRun(int systemId, char** errorText) {
    return Answer("RovikPreRun", errorText, systemId);
}
CHECK_SIGNATURE(RovikPreRun);

ENTRY bool CanAccessRegardlessOfExecution(int systemId, char** errorText) {
    return Answer("CanAccessRegardlessOfExecution", errorText, systemId) != 0;
}
CHECK_SIGNATURE(CanAccessRegardlessOfExecution);

ENTRY bool CanAccessWhileRunning(int systemId, char** errorText) {
    return Answer("CanAccessWhileRunning", errorText, systemId) != 0;
}
CHECK_SIGNATURE(CanAccessWhileRunning);

ENTRY int ConvertCounterValue(int counter, void* value, char** errorText) {
    return Answer("ConvertCounterValue", errorText, counter, value);
}
CHECK_SIGNATURE(ConvertCounterValue);

ENTRY int CreateMacro(void* macro, int kind, void* data, char** errorText) {
    return Answer("CreateMacro", errorText, macro, kind, data);
}
CHECK_SIGNATURE(CreateMacro);

ENTRY int DSPHaltRefresh(int systemId, char** errorText) {
    return Answer("DSPHaltRefresh", errorText, systemId);
}
CHECK_SIGNATURE(DSPHaltRefresh);

ENTRY int DisableAllRovik(int systemId, char** errorText) {
    return Answer("DisableAllRovik", errorText, systemId);
}
CHECK_SIGNATURE(DisableAllRovik);

ENTRY int DisableRovik(int systemId, void* unit, int index, bool flag, char** errorText) {
    return Answer("DisableRovik", errorText, systemId, unit, index, flag);
}
CHECK_SIGNATURE(DisableRovik);

ENTRY int EnableAllRovik(int systemId, char** errorText) {
    return Answer("EnableAllRovik", errorText, systemId);
}
CHECK_SIGNATURE(EnableAllRovik);

ENTRY int GetCounterRegIndex(int counter, char** errorText) {
    return Answer("GetCounterRegIndex", errorText, counter);
}
CHECK_SIGNATURE(GetCounterRegIndex);

ENTRY int GetCurrentState(int systemId, int selector, char** errorText) {
    return Answer("GetCurrentState", errorText, systemId, selector);
}
CHECK_SIGNATURE(GetCurrentState);

ENTRY int GetDPMask(void* unit, int index, void* mask, void* data, char** errorText) {
    return Answer("GetDPMask", errorText, unit, index, mask, data);
}
CHECK_SIGNATURE(GetDPMask);

ENTRY int GetStopCpuJobNumber(int systemId, char** errorText) {
    return Answer("GetStopCpuJobNumber", errorText, systemId);
}
CHECK_SIGNATURE(GetStopCpuJobNumber);

ENTRY int GetTimerRegIndex(int timer, char** errorText) {
    return Answer("GetTimerRegIndex", errorText, timer);
}
CHECK_SIGNATURE(GetTimerRegIndex);

#ifndef TEST_ENTITY_LEGACY_PRECISE_BP
ENTRY bool HasPreciseHWBP(int systemId, bool flag, char** errorText) {
    return Answer("HasPreciseHWBP", errorText, systemId, flag) != 0;
}
CHECK_SIGNATURE(HasPreciseHWBP);

ENTRY bool IsPreciseHWBP(int systemId, int kind, char** errorText) {
    return Answer("IsPreciseHWBP", errorText, systemId, kind) != 0;
}
CHECK_SIGNATURE(IsPreciseHWBP);
#else
// The names of the exports rather than of the entry points: RovikIF must not find them.
ENTRY bool HasPreciseBP(int systemId, bool flag, char** errorText) {
    return Answer("HasPreciseBP", errorText, systemId, flag) != 0;
}
ENTRY bool IsPreciseBP(int systemId, int kind, char** errorText) {
    return Answer("IsPreciseBP", errorText, systemId, kind) != 0;
}
#endif

ENTRY int ProgramRovik(void* unit, int systemId, int mode, void* data, char** errorText) {
    return Answer("ProgramRovik", errorText, unit, systemId, mode, data);
}
CHECK_SIGNATURE(ProgramRovik);

ENTRY int ProgramRovikInDetectMode(void* unit, int systemId, int mode, char** errorText) {
    return Answer("ProgramRovikInDetectMode", errorText, unit, systemId, mode);
}
CHECK_SIGNATURE(ProgramRovikInDetectMode);

ENTRY int ProgramRovikInTestMode(void* unit, int systemId, int mode, char** errorText) {
    return Answer("ProgramRovikInTestMode", errorText, unit, systemId, mode);
}
CHECK_SIGNATURE(ProgramRovikInTestMode);

ENTRY int ReadCounterValue(int systemId, int counter, int part, void* value, char** errorText) {
    return Answer("ReadCounterValue", errorText, systemId, counter, part, value);
}
CHECK_SIGNATURE(ReadCounterValue);

ENTRY int ReadTimerValue(int systemId, int timer, int part, void* value, char** errorText) {
    return Answer("ReadTimerValue", errorText, systemId, timer, part, value);
}
CHECK_SIGNATURE(ReadTimerValue);

#ifndef TEST_ENTITY_WITHOUT_ReleaseRovikForRestart
ENTRY int ReleaseRovikForRestart(int systemId, int unit, bool restart, char** errorText) {
    return Answer("ReleaseRovikForRestart", errorText, systemId, unit, restart);
}
CHECK_SIGNATURE(ReleaseRovikForRestart);
#endif

#ifndef TEST_ENTITY_WITHOUT_ReleaseRovik
ENTRY int ReleaseRovik(int systemId, int unit, char** errorText) {
    return Answer("ReleaseRovik", errorText, systemId, unit);
}
CHECK_SIGNATURE(ReleaseRovik);
#endif

ENTRY int ReleaseEmuPin(int systemId, int pin, char** errorText) {
    return Answer("ReleaseEmuPin", errorText, systemId, pin);
}
CHECK_SIGNATURE(ReleaseEmuPin);

ENTRY int ReserveEmuPin(int systemId, int pin, void* owner, char** errorText) {
    return Answer("ReserveEmuPin", errorText, systemId, pin, owner);
}
CHECK_SIGNATURE(ReserveEmuPin);

ENTRY int ResetSystem(int systemId, char** errorText) {
    return Answer("ResetSystem", errorText, systemId);
}
CHECK_SIGNATURE(ResetSystem);

ENTRY int UpdateMemoryMap(int systemId, char** errorText) {
    return Answer("UpdateMemoryMap", errorText, systemId);
}
CHECK_SIGNATURE(UpdateMemoryMap);

#endif // TEST_ENTITY_WITHOUT_FORWARDED

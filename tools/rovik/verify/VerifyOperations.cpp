// The table of the operations rovik verify calls.
#include "verify/VerifyOperations.h"

#include "rovikif/rovikif.h"

#include <climits>

namespace rovik {
namespace verify {

const std::vector<int> kBoundaryValues = {INT_MIN, -1, 0, 1, 2, 255, 65535, INT_MAX};

namespace {

// The bool entry points' types with the answer read as its byte: the x86-64 conventions
// return a bool in the low byte of the result register, and a module that stores another
// value there than 0 or 1 hands its host a bool that is neither.
using ByteOfSystem = unsigned char (*)(int, char**);
using ByteOfSystemFlag = unsigned char (*)(int, bool, char**);
using ByteOfSystemInt = unsigned char (*)(int, int, char**);

template <auto Export> long long OnSystem(int system, int, bool, char** text) {
    return Export(system, text);
}
template <auto Export> long long WithInt(int system, int value, bool, char** text) {
    return Export(system, value, text);
}
template <auto Export> long long WithFlag(int system, int, bool flag, char** text) {
    return Export(system, flag, text);
}

long long ReleaseRovikCall(int system, int value, bool flag, char** text) {
    return ReleaseRovik(system, value, flag, text);
}
long long SizeRequired(int system, int, bool, char** text) {
    int size = 0;
    return BreakpointSizeIsRequired(system, &size, text);
}
long long ReadCounter(int system, int value, bool, char** text) {
    unsigned long long read = 0;
    return ReadCounterValue(system, value, 0, &read, text);
}
long long ReadTimer(int system, int value, bool, char** text) {
    unsigned long long read = 0;
    return ReadTimerValue(system, value, 0, &read, text);
}
long long Convert(int system, int value, bool, char** text) {
    unsigned long long raw = 1000;
    return ConvertCounterValue(system, value, &raw, text);
}
// The owner of the pins verify reserves: the host's opaque value, the same for every call.
int pinOwner = 0;
long long ReservePin(int system, int value, bool, char** text) {
    return ReserveEmuPin(system, value, &pinOwner, text);
}

unsigned DirectOnSystem(void* entryPoint, int system, int, bool, char** text) {
    return reinterpret_cast<ByteOfSystem>(entryPoint)(system, text);
}
unsigned DirectWithFlag(void* entryPoint, int system, int, bool flag, char** text) {
    return reinterpret_cast<ByteOfSystemFlag>(entryPoint)(system, flag, text);
}
unsigned DirectWithInt(void* entryPoint, int system, int value, bool, char** text) {
    return reinterpret_cast<ByteOfSystemInt>(entryPoint)(system, value, text);
}

} // namespace

const std::vector<VerifiedOperation>& VerifiedOperations() {
    static const std::vector<VerifiedOperation> operations = {
        {"BreakpointSizeIsRequired", "BreakpointSizeIsRequired", nullptr, false, false, nullptr,
         nullptr, SizeRequired, nullptr},
        {"RovikPreRun", "RovikPreRun", nullptr, true, false, nullptr, nullptr,
         OnSystem<RovikPreRun>, nullptr},
        {"CanAccessRegardlessOfExecution", "CanAccessRegardlessOfExecution", nullptr, false, false,
         nullptr, nullptr, OnSystem<CanAccessRegardlessOfExecution>, DirectOnSystem},
        {"CanAccessWhileRunning", "CanAccessWhileRunning", nullptr, false, false, nullptr, nullptr,
         OnSystem<CanAccessWhileRunning>, DirectOnSystem},
        {"ConvertCounterValue", "ConvertCounterValue", nullptr, false, true, "counter", nullptr,
         Convert, nullptr},
        {"DSPHaltRefresh", "DSPHaltRefresh", nullptr, false, false, nullptr, nullptr,
         OnSystem<DSPHaltRefresh>, nullptr},
        {"DisableAllRovik", "DisableAllRovik", nullptr, true, false, nullptr, nullptr,
         OnSystem<DisableAllRovik>, nullptr},
        {"EnableAllRovik", "EnableAllRovik", nullptr, true, false, nullptr, nullptr,
         OnSystem<EnableAllRovik>, nullptr},
        {"GetCounterRegIndex", "GetCounterRegIndex", nullptr, false, false, "counter", nullptr,
         WithInt<GetCounterRegIndex>, nullptr},
        {"GetCurrentState", "GetCurrentState", nullptr, false, false, "selector", nullptr,
         WithInt<GetCurrentState>, nullptr},
        {"GetStopCpuJobNumber", "GetStopCpuJobNumber", nullptr, false, false, nullptr, nullptr,
         OnSystem<GetStopCpuJobNumber>, nullptr},
        {"GetTimerRegIndex", "GetTimerRegIndex", nullptr, false, false, "timer", nullptr,
         WithInt<GetTimerRegIndex>, nullptr},
        {"HasPreciseBP", "HasPreciseHWBP", nullptr, false, false, nullptr, "data",
         WithFlag<HasPreciseBP>, DirectWithFlag},
        {"IsPreciseBP", "IsPreciseHWBP", nullptr, false, false, "comparator", nullptr,
         WithInt<IsPreciseBP>, DirectWithInt},
        {"ReadCounterValue", "ReadCounterValue", nullptr, false, true, "counter", nullptr,
         ReadCounter, nullptr},
        {"ReadTimerValue", "ReadTimerValue", nullptr, false, true, "timer", nullptr, ReadTimer,
         nullptr},
        {"ReleaseRovik", "ReleaseRovikForRestart", "ReleaseRovik", true, false, "unit", "restart",
         ReleaseRovikCall, nullptr},
        {"ReleaseEmuPin", "ReleaseEmuPin", nullptr, true, false, "pin", nullptr,
         WithInt<ReleaseEmuPin>, nullptr},
        {"ReserveEmuPin", "ReserveEmuPin", nullptr, true, true, "pin", nullptr, ReservePin,
         nullptr},
        {"ResetSystem", "ResetSystem", nullptr, true, false, nullptr, nullptr,
         OnSystem<ResetSystem>, nullptr},
        {"UpdateOnMemoryMapChange", "UpdateMemoryMap", nullptr, true, false, nullptr, nullptr,
         OnSystem<UpdateOnMemoryMapChange>, nullptr},
    };
    return operations;
}

const std::vector<SkippedOperation>& SkippedPointerOperations() {
    static const std::vector<SkippedOperation> skipped = {
        {"CreateMacro", "takes the module's own macro and value structures"},
        {"DisableRovik", "takes the host's job structure"},
        {"GetDPMask", "takes the module's own job, mask and address structures"},
        {"ProgramRovik", "takes the host's job structure and a unit out-argument"},
        {"ProgramRovikInDetectMode", "takes the host's job structure"},
        {"ProgramRovikInTestMode", "takes the host's job structure"},
    };
    return skipped;
}

std::vector<Call> CallsOf(const VerifiedOperation& operation) {
    std::vector<Call> calls;
    const std::vector<int> values =
        operation.argument != nullptr ? kBoundaryValues : std::vector<int>{0};
    const std::vector<bool> flags =
        operation.flag != nullptr ? std::vector<bool>{false, true} : std::vector<bool>{false};
    for (const bool flag : flags) {
        for (const int value : values)
            calls.push_back({&operation, value, flag});
    }
    return calls;
}

std::string ScriptLine(const Call& call) {
    std::string line = call.operation->name;
    if (call.operation->argument != nullptr)
        line += std::string(" ") + call.operation->argument + "=" + std::to_string(call.value);
    if (call.operation->flag != nullptr)
        line += std::string(" ") + call.operation->flag + "=" + (call.flag ? "yes" : "no");
    // The raw count that Convert hands the simulator.
    if (std::string(call.operation->name) == "ConvertCounterValue")
        line += " value=1000";
    return line;
}

} // namespace verify
} // namespace rovik

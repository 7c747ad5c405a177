// The operations rovik verify calls, and how: through RovikIF as a host calls them, and, for
// the ones that answer a bool, the module's entry point itself, whose answer is read as the
// byte it returns.
#pragma once

#include "platform/modules.h"

#include <string>
#include <vector>

namespace rovik {
namespace verify {

// The integers every integer argument is called with.
extern const std::vector<int> kBoundaryValues;

struct VerifiedOperation {
    const char* name;       // RovikIF's export, as a script names it
    const char* entryPoint; // the module's entry point it reaches first
    const char* fallback;   // another entry point RovikIF takes when the first is missing
    // Acts on the target (a reset, a unit programmed or released, a pin taken): called only
    // with --acts or on the simulator.
    bool acts;
    // Takes a pointer whose contract only the simulator's header gives.
    bool simulatorOnly;
    const char* argument; // the integer argument's name in a script, or null
    const char* flag;     // the bool argument's name in a script, or null
    // The call through RovikIF: its answer widened, the error text through `text`.
    long long (*call)(int system, int value, bool flag, char** text);
    // For an operation that answers a bool: the entry point called directly, its answer's
    // byte as it returned it. Null for the others.
    unsigned (*direct)(void* entryPoint, int system, int value, bool flag, char** text);
};

// Every operation whose parameters are integers and booleans, or a pointer whose contract is
// known, in the order of RovikIF's exports.
const std::vector<VerifiedOperation>& VerifiedOperations();

// The pointer operations verify does not call, with why.
struct SkippedOperation {
    const char* name;
    const char* why;
};
const std::vector<SkippedOperation>& SkippedPointerOperations();

// One call: an operation with its values.
struct Call {
    const VerifiedOperation* operation;
    int value = 0;
    bool flag = false;
};

// The calls of an operation: each boundary value of its integer, each value of its bool.
std::vector<Call> CallsOf(const VerifiedOperation& operation);

// The call as a script's line: "GetCounterRegIndex counter=65535".
std::string ScriptLine(const Call& call);

} // namespace verify
} // namespace rovik

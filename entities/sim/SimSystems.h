// The module's systems: each created SystemId with its simulated unit, behind one lock, and
// the way every exported call reaches a system's unit.
#pragma once

#include "SimTexts.h"
#include "SimulatedUnit.h"

#include <map>
#include <mutex>

namespace rovik_sim {

std::mutex& SystemsLock();
std::map<int, SimulatedUnit>& Systems();

inline void Report(char** errorText, const char* text) {
    if (errorText != nullptr && text != nullptr)
        *errorText = const_cast<char*>(text);
}

inline int Fail(char** errorText, int code, const char* text) {
    Report(errorText, text);
    return code;
}

// Runs the operation on the system's unit under the lock; a system the module never created
// fails. The operations allocate nothing; the lock alone could raise.
template <typename Operation> int OnSystem(int systemId, char** errorText, Operation operation) {
    try {
        std::lock_guard<std::mutex> guard(SystemsLock());
        const auto found = Systems().find(systemId);
        if (found == Systems().end())
            return Fail(errorText, ROVIKSIM_E_NO_SYSTEM, texts::kNoSystem);
        const char* error = nullptr;
        const int result = operation(found->second, error);
        Report(errorText, error);
        return result;
    } catch (...) {
        return Fail(errorText, ROVIKSIM_E_NO_MEMORY, texts::kOutOfMemory);
    }
}

} // namespace rovik_sim

// The exported entry points of the simulator module: the ones RovikIF looks up, and the
// controls of sim.h. Each finds the system's unit under the module's lock, lets it answer,
// and hands a failure's text out through the error-text out-parameter. No exception leaves.
#include "SimSystems.h"

#include <climits>

using rovik_sim::Fail;
using rovik_sim::OnSystem;
using rovik_sim::ProgramMode;
using rovik_sim::SimulatedUnit;
using rovik_sim::Systems;
using rovik_sim::SystemsLock;
namespace texts = rovik_sim::texts;

std::mutex& rovik_sim::SystemsLock() {
    static std::mutex lock;
    return lock;
}

std::map<int, SimulatedUnit>& rovik_sim::Systems() {
    static std::map<int, SimulatedUnit> systems;
    return systems;
}

namespace {

// A yes-or-no question about the system: false with the text when it cannot be answered.
template <typename Question> bool AskSystem(int systemId, char** errorText, Question question) {
    bool answer = false;
    OnSystem(systemId, errorText, [&](SimulatedUnit& unit, const char*& error) {
        answer = question(unit, error);
        return ROVIKSIM_OK;
    });
    return answer;
}

bool IsComparator(int index) {
    return index >= 0 && index < ROVIKSIM_COMPARATORS;
}

} // namespace

#define ENTRY extern "C" ROVIKIF_ENTITY_EXPORT

// ---- system lifecycle ----------------------------------------------------------------------

ENTRY int CreateSystem(int systemId, void*, void*, char** errorText) {
    try {
        std::lock_guard<std::mutex> guard(SystemsLock());
        Systems().try_emplace(systemId);
        return ROVIKSIM_OK;
    } catch (...) {
        return Fail(errorText, ROVIKSIM_E_NO_MEMORY, texts::kOutOfMemory);
    }
}

ENTRY int ReleaseSystem(int systemId, char** errorText) {
    try {
        std::lock_guard<std::mutex> guard(SystemsLock());
        if (Systems().erase(systemId) == 0)
            return Fail(errorText, ROVIKSIM_E_NO_SYSTEM, texts::kNoSystem);
        return ROVIKSIM_OK;
    } catch (...) {
        return Fail(errorText, ROVIKSIM_E_NO_MEMORY, texts::kOutOfMemory);
    }
}

// ---- programming the debug unit -----------------------------------------------------------

ENTRY int ProgramRovik(void* unit, int systemId, int mode, void* data, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.Program(static_cast<const RovikSimJob*>(unit), mode, ProgramMode::kHalt,
                           static_cast<int*>(data), error);
    });
}

ENTRY int ProgramRovikInDetectMode(void* unit, int systemId, int mode, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.Program(static_cast<const RovikSimJob*>(unit), mode, ProgramMode::kDetect,
                           nullptr, error);
    });
}

ENTRY int ProgramRovikInTestMode(void* unit, int systemId, int mode, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.Program(static_cast<const RovikSimJob*>(unit), mode, ProgramMode::kTestOnly,
                           nullptr, error);
    });
}

ENTRY int DisableRovik(int systemId, void* unit, int index, bool flag, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.Disable(index, flag, static_cast<int*>(unit), error);
    });
}

ENTRY int EnableAllRovik(int systemId, char** errorText) {
    return OnSystem(systemId, errorText,
                    [](SimulatedUnit& sim, const char*&) { return sim.EnableAll(); });
}

ENTRY int DisableAllRovik(int systemId, char** errorText) {
    return OnSystem(systemId, errorText,
                    [](SimulatedUnit& sim, const char*&) { return sim.DisableAll(); });
}

ENTRY int ReleaseRovikForRestart(int systemId, int unit, bool restart, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.Release(unit, restart, error);
    });
}

ENTRY int ReleaseRovik(int systemId, int unit, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.Release(unit, false, error);
    });
}

ENTRY int RovikPreRun(int systemId, char** errorText) {
    return OnSystem(systemId, errorText,
                    [](SimulatedUnit& sim, const char*&) { return sim.PreRun(); });
}

// ---- counters, timers and state ------------------------------------------------------------

ENTRY int ReadCounterValue(int systemId, int counter, int part, void* value, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.ReadCounter(counter, part, static_cast<unsigned long long*>(value), error);
    });
}

ENTRY int ReadTimerValue(int systemId, int timer, int part, void* value, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.ReadTimer(timer, part, static_cast<unsigned long long*>(value), error);
    });
}

ENTRY int GetCurrentState(int systemId, int selector, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.State(selector, error);
    });
}

ENTRY int GetStopCpuJobNumber(int systemId, char** errorText) {
    return OnSystem(systemId, errorText,
                    [](SimulatedUnit& sim, const char*&) { return sim.StopJob(); });
}

ENTRY int DSPHaltRefresh(int systemId, char** errorText) {
    return OnSystem(systemId, errorText,
                    [](SimulatedUnit& sim, const char*&) { return sim.RunState(); });
}

ENTRY int ResetSystem(int systemId, char** errorText) {
    return OnSystem(systemId, errorText,
                    [](SimulatedUnit& sim, const char*&) { return sim.Reset(); });
}

ENTRY int UpdateMemoryMap(int systemId, char** errorText) {
    return OnSystem(systemId, errorText,
                    [](SimulatedUnit& sim, const char*&) { return sim.UpdateMemoryMap(); });
}

// ---- abilities of the debug unit -----------------------------------------------------------

ENTRY bool HasPreciseHWBP(int systemId, bool flag, char** errorText) {
    return AskSystem(systemId, errorText, [&](SimulatedUnit&, const char*&) { return !flag; });
}

ENTRY bool IsPreciseHWBP(int systemId, int kind, char** errorText) {
    return AskSystem(systemId, errorText, [&](SimulatedUnit&, const char*& error) {
        if (!IsComparator(kind)) {
            error = texts::kComparatorRange;
            return false;
        }
        return kind < ROVIKSIM_FIRST_DATA_COMPARATOR;
    });
}

ENTRY int BreakpointSizeIsRequired(int systemId, int* sizeRequired, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit&, const char*& error) {
        if (sizeRequired == nullptr) {
            error = texts::kNullValue;
            return ROVIKSIM_E_NULL;
        }
        *sizeRequired = 4;
        return 1;
    });
}

ENTRY bool CanAccessWhileRunning(int systemId, char** errorText) {
    return AskSystem(systemId, errorText, [](SimulatedUnit&, const char*&) { return true; });
}

ENTRY bool CanAccessRegardlessOfExecution(int systemId, char** errorText) {
    return AskSystem(systemId, errorText, [](SimulatedUnit&, const char*&) { return false; });
}

ENTRY int ReserveEmuPin(int systemId, int pin, void*, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.ReservePin(pin, error);
    });
}

ENTRY int ReleaseEmuPin(int systemId, int pin, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.ReleasePin(pin, error);
    });
}

// ---- the module's fixed description: the same for every system ------------------------------

ENTRY int GetCounterRegIndex(int counter, char** errorText) {
    if (counter < 0 || counter >= ROVIKSIM_COUNTERS)
        return Fail(errorText, ROVIKSIM_E_RANGE, texts::kCounterRange);
    return ROVIKSIM_COUNTER_REGISTER_BASE + counter;
}

ENTRY int GetTimerRegIndex(int timer, char** errorText) {
    if (timer < 0 || timer >= ROVIKSIM_TIMERS)
        return Fail(errorText, ROVIKSIM_E_RANGE, texts::kTimerRange);
    return ROVIKSIM_TIMER_REGISTER_BASE + timer;
}

ENTRY int ConvertCounterValue(int counter, void* value, char** errorText) {
    if (counter < 0 || counter >= ROVIKSIM_COUNTERS)
        return Fail(errorText, ROVIKSIM_E_RANGE, texts::kCounterRange);
    if (value == nullptr)
        return Fail(errorText, ROVIKSIM_E_NULL, texts::kNullValue);
    const unsigned long long raw = *static_cast<const unsigned long long*>(value);
    constexpr unsigned long long kNanosecondsPerCycle = 1000000000ull / ROVIKSIM_CLOCK_HZ;
    constexpr unsigned long long kLargest = INT_MAX;
    if (counter != ROVIKSIM_COUNTER_CYCLES)
        return static_cast<int>(raw <= kLargest ? raw : kLargest);
    // kLargest / kNanosecondsPerCycle cycles is the largest count whose nanoseconds fit;
    // comparing the count, not the product, keeps the product from wrapping.
    return static_cast<int>(raw <= kLargest / kNanosecondsPerCycle ? raw * kNanosecondsPerCycle
                                                                   : kLargest);
}

ENTRY int CreateMacro(void* macro, int kind, void* data, char** errorText) {
    if (macro == nullptr)
        return Fail(errorText, ROVIKSIM_E_NULL, texts::kNullMacro);
    if (kind < ROVIKSIM_JOB_BREAK || kind > ROVIKSIM_JOB_COUNT)
        return Fail(errorText, ROVIKSIM_E_BAD_JOB, texts::kUnknownKind);
    const unsigned value = data != nullptr ? *static_cast<const unsigned*>(data) : 0;
    RovikSimJob& job = *static_cast<RovikSimJob*>(macro);
    job.job = 1;
    job.kind = kind;
    job.index = kind == ROVIKSIM_JOB_COUNT ? ROVIKSIM_COUNTER_CYCLES : ROVIKSIM_ANY_COMPARATOR;
    job.address = kind == ROVIKSIM_JOB_COUNT ? 0 : value;
    job.count = kind == ROVIKSIM_JOB_COUNT ? value : 0;
    return ROVIKSIM_OK;
}

ENTRY int GetDPMask(void* unit, int index, void* mask, void* data, char** errorText) {
    if (!IsComparator(index))
        return Fail(errorText, ROVIKSIM_E_RANGE, texts::kComparatorRange);
    if (mask == nullptr)
        return Fail(errorText, ROVIKSIM_E_NULL, texts::kNullMask);
    const unsigned comparatorMask = rovik_sim::ComparatorMask(index);
    *static_cast<unsigned*>(mask) = comparatorMask;
    if (unit != nullptr && data != nullptr)
        *static_cast<unsigned*>(data) =
            static_cast<const RovikSimJob*>(unit)->address & comparatorMask;
    return ROVIKSIM_OK;
}

// ---- controls of the simulated target ------------------------------------------------------

ENTRY int RovikSim_Run(int systemId, unsigned long long cycles, char** errorText) {
    return OnSystem(systemId, errorText,
                    [&](SimulatedUnit& sim, const char*&) { return sim.Run(cycles); });
}

ENTRY int RovikSim_Halt(int systemId, char** errorText) {
    return OnSystem(systemId, errorText,
                    [](SimulatedUnit& sim, const char*&) { return sim.Halt(); });
}

ENTRY int RovikSim_Access(int systemId, unsigned address, int access, unsigned afterCycles,
                          char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return sim.ScheduleAccess(address, access, afterCycles, error);
    });
}

ENTRY int RovikSim_Clock(int systemId, unsigned long long* cycles, char** errorText) {
    return OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        if (cycles == nullptr) {
            error = texts::kNullValue;
            return ROVIKSIM_E_NULL;
        }
        *cycles = sim.Clock();
        return ROVIKSIM_OK;
    });
}

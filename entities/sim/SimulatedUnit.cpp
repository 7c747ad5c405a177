// The simulated target and its on-chip debug unit: comparators, counters, timers, pins.
#include "SimulatedUnit.h"

#include "SimTexts.h"

#include <climits>

namespace rovik_sim {

namespace {

constexpr unsigned kLoopEnd = ROVIKSIM_RESET_ADDRESS + 4u * ROVIKSIM_LOOP_INSTRUCTIONS;
constexpr unsigned kProgramAddressMask = 0xFFFFFFFCu;
constexpr unsigned kDataAddressMask = 0xFFFFFFF0u;

// The access of an instruction fetch, which program comparators match whatever the access
// they were programmed with.
constexpr int kFetch = 0;

int Fail(const char*& error, int code, const char* text) {
    error = text;
    return code;
}

int InstructionCycles(unsigned address) {
    return address % 16 == 12 ? 2 : 1;
}

bool IsProgramComparator(int index) {
    return index >= 0 && index < ROVIKSIM_FIRST_DATA_COMPARATOR;
}

bool IsDataComparator(int index) {
    return index >= ROVIKSIM_FIRST_DATA_COMPARATOR && index < ROVIKSIM_COMPARATORS;
}

unsigned long long Part(unsigned long long value, int part) {
    if (part == 1)
        return value & 0xFFFFFFFFull;
    if (part == 2)
        return value >> 32;
    return value;
}

// A count as a state answer: counts past INT_MAX answer INT_MAX, never a negative number
// that would read as a failure.
int Saturated(unsigned long long count) {
    return count < INT_MAX ? static_cast<int>(count) : INT_MAX;
}

int CheckRead(int part, const unsigned long long* value, const char*& error) {
    if (part < 0 || part > 2)
        return Fail(error, ROVIKSIM_E_RANGE, texts::kPartRange);
    if (value == nullptr)
        return Fail(error, ROVIKSIM_E_NULL, texts::kNullValue);
    return ROVIKSIM_OK;
}

} // namespace

unsigned ComparatorMask(int comparator) {
    return IsProgramComparator(comparator) ? kProgramAddressMask : kDataAddressMask;
}

SimulatedUnit::SimulatedUnit() = default;

int SimulatedUnit::ChooseUnit(const RovikSimJob& job, int access, int& unit,
                              const char*& error) const {
    const bool any = job.index == ROVIKSIM_ANY_COMPARATOR;
    switch (job.kind) {
    case ROVIKSIM_JOB_BREAK:
    case ROVIKSIM_JOB_WATCH: {
        const bool watch = job.kind == ROVIKSIM_JOB_WATCH;
        if (!any && (job.index < 0 || job.index >= ROVIKSIM_COMPARATORS))
            return Fail(error, ROVIKSIM_E_RANGE, texts::kComparatorRange);
        if (!any && watch != IsDataComparator(job.index))
            return Fail(error, ROVIKSIM_E_BAD_JOB,
                        watch ? texts::kWatchNeedsDataComparator
                              : texts::kBreakNeedsProgramComparator);
        if (watch && (access < ROVIKSIM_ACCESS_READ || access > ROVIKSIM_ACCESS_ANY))
            return Fail(error, ROVIKSIM_E_RANGE, texts::kAccessRange);
        if (!any) {
            if (units_[job.index].programmed)
                return Fail(error, ROVIKSIM_E_IN_USE, texts::kComparatorInUse);
            unit = job.index;
            return ROVIKSIM_OK;
        }
        const int first = watch ? ROVIKSIM_FIRST_DATA_COMPARATOR : 0;
        const int end = watch ? ROVIKSIM_COMPARATORS : ROVIKSIM_FIRST_DATA_COMPARATOR;
        for (int candidate = first; candidate < end; ++candidate) {
            if (!units_[candidate].programmed) {
                unit = candidate;
                return ROVIKSIM_OK;
            }
        }
        return Fail(error, ROVIKSIM_E_IN_USE, texts::kNoFreeComparator);
    }
    case ROVIKSIM_JOB_COUNT:
        if (job.index < 0 || job.index >= ROVIKSIM_COUNTERS)
            return Fail(error, ROVIKSIM_E_RANGE, texts::kCounterRange);
        if (job.count == 0)
            return Fail(error, ROVIKSIM_E_RANGE, texts::kCountZero);
        if (units_[ROVIKSIM_COUNTER_UNIT(job.index)].programmed)
            return Fail(error, ROVIKSIM_E_IN_USE, texts::kCounterInUse);
        unit = ROVIKSIM_COUNTER_UNIT(job.index);
        return ROVIKSIM_OK;
    default:
        return Fail(error, ROVIKSIM_E_BAD_JOB, texts::kUnknownKind);
    }
}

int SimulatedUnit::Program(const RovikSimJob* job, int access, ProgramMode mode, int* unitTaken,
                           const char*& error) {
    if (job == nullptr)
        return Fail(error, ROVIKSIM_E_NULL, texts::kNullJob);
    if (job->job <= 0)
        return Fail(error, ROVIKSIM_E_BAD_JOB, texts::kJobNumber);
    int unit = 0;
    const int chosen = ChooseUnit(*job, access, unit, error);
    if (chosen != ROVIKSIM_OK || mode == ProgramMode::kTestOnly)
        return chosen;
    Job& slot = units_[unit];
    slot = Job{};
    slot.programmed = true;
    slot.enabled = true;
    slot.halts = mode == ProgramMode::kHalt;
    slot.number = job->job;
    slot.address = job->address;
    slot.access = access;
    slot.count = job->count;
    if (unitTaken != nullptr)
        *unitTaken = unit;
    return ROVIKSIM_OK;
}

int SimulatedUnit::Disable(int unit, bool release, int* jobNumber, const char*& error) {
    if (unit < 0 || unit >= ROVIKSIM_UNITS)
        return Fail(error, ROVIKSIM_E_RANGE, texts::kUnitRange);
    Job& slot = units_[unit];
    if (!slot.programmed)
        return Fail(error, ROVIKSIM_E_NOT_IN_USE, texts::kUnitFree);
    if (jobNumber != nullptr)
        *jobNumber = slot.number;
    slot.enabled = false;
    if (release)
        slot = Job{};
    return ROVIKSIM_OK;
}

int SimulatedUnit::EnableAll() {
    for (Job& slot : units_)
        slot.enabled = slot.programmed;
    return ROVIKSIM_OK;
}

int SimulatedUnit::DisableAll() {
    for (Job& slot : units_)
        slot.enabled = false;
    return ROVIKSIM_OK;
}

int SimulatedUnit::Release(int unit, bool restart, const char*& error) {
    if (unit == ROVIKSIM_ALL_UNITS) {
        for (Job& slot : units_)
            slot = Job{};
    } else {
        if (unit < 0 || unit >= ROVIKSIM_UNITS)
            return Fail(error, ROVIKSIM_E_RANGE, texts::kUnitRange);
        if (!units_[unit].programmed)
            return Fail(error, ROVIKSIM_E_NOT_IN_USE, texts::kUnitFree);
        units_[unit] = Job{};
    }
    if (restart)
        stopJob_ = 0;
    return ROVIKSIM_OK;
}

int SimulatedUnit::ReadCounter(int counter, int part, unsigned long long* value,
                               const char*& error) const {
    if (counter < 0 || counter >= ROVIKSIM_COUNTERS)
        return Fail(error, ROVIKSIM_E_RANGE, texts::kCounterRange);
    if (const int checked = CheckRead(part, value, error); checked != ROVIKSIM_OK)
        return checked;
    if (running_)
        return Fail(error, ROVIKSIM_E_RUNNING, texts::kCountersWhileRunning);
    *value = Part(counters_[counter], part);
    return ROVIKSIM_OK;
}

int SimulatedUnit::ReadTimer(int timer, int part, unsigned long long* value,
                             const char*& error) const {
    if (timer < 0 || timer >= ROVIKSIM_TIMERS)
        return Fail(error, ROVIKSIM_E_RANGE, texts::kTimerRange);
    if (const int checked = CheckRead(part, value, error); checked != ROVIKSIM_OK)
        return checked;
    *value =
        Part(timer == ROVIKSIM_TIMER_RUN ? runCycles_ : cyclesSinceReset_ / ROVIKSIM_TIMER_PRESCALE,
             part);
    return ROVIKSIM_OK;
}

int SimulatedUnit::State(int selector, const char*& error) const {
    int bits = 0;
    switch (selector) {
    case ROVIKSIM_SELECT_RUN_STATE:
        return RunState();
    case ROVIKSIM_SELECT_PC:
        return static_cast<int>(pc_);
    case ROVIKSIM_SELECT_PROGRAMMED:
    case ROVIKSIM_SELECT_ENABLED:
        for (int unit = 0; unit < ROVIKSIM_UNITS; ++unit) {
            const bool set = selector == ROVIKSIM_SELECT_PROGRAMMED ? units_[unit].programmed
                                                                    : units_[unit].enabled;
            bits |= set ? 1 << unit : 0;
        }
        return bits;
    case ROVIKSIM_SELECT_PINS:
        for (int pin = 0; pin < ROVIKSIM_EMU_PINS; ++pin)
            bits |= pins_[pin] ? 1 << pin : 0;
        return bits;
    case ROVIKSIM_SELECT_MAP_UPDATES:
        return Saturated(mapUpdates_);
    default:
        if (selector >= ROVIKSIM_SELECT_HITS && selector < ROVIKSIM_SELECT_HITS + ROVIKSIM_UNITS)
            return Saturated(units_[selector - ROVIKSIM_SELECT_HITS].hits);
        return Fail(error, ROVIKSIM_E_RANGE, texts::kSelectorRange);
    }
}

int SimulatedUnit::PreRun() {
    stopJob_ = 0;
    if (!running_)
        runCycles_ = 0;
    return ROVIKSIM_OK;
}

int SimulatedUnit::Reset() {
    for (unsigned long long& counter : counters_)
        counter = 0;
    for (Job& slot : units_)
        slot.progress = 0;
    runCycles_ = 0;
    cyclesSinceReset_ = 0;
    pc_ = ROVIKSIM_RESET_ADDRESS;
    cycleInInstruction_ = 0;
    running_ = false;
    resumed_ = false;
    stopJob_ = 0;
    pendingStopJob_ = 0;
    skidInstructions_ = 0;
    skidJob_ = 0;
    accessPending_ = false;
    return ROVIKSIM_OK;
}

int SimulatedUnit::UpdateMemoryMap() {
    ++mapUpdates_;
    return ROVIKSIM_OK;
}

int SimulatedUnit::ReservePin(int pin, const char*& error) {
    if (pin < 0 || pin >= ROVIKSIM_EMU_PINS)
        return Fail(error, ROVIKSIM_E_RANGE, texts::kPinRange);
    if (pins_[pin])
        return Fail(error, ROVIKSIM_E_IN_USE, texts::kPinReserved);
    pins_[pin] = true;
    return ROVIKSIM_OK;
}

int SimulatedUnit::ReleasePin(int pin, const char*& error) {
    if (pin < 0 || pin >= ROVIKSIM_EMU_PINS)
        return Fail(error, ROVIKSIM_E_RANGE, texts::kPinRange);
    if (!pins_[pin])
        return Fail(error, ROVIKSIM_E_NOT_IN_USE, texts::kPinNotReserved);
    pins_[pin] = false;
    return ROVIKSIM_OK;
}

int SimulatedUnit::ScheduleAccess(unsigned address, int access, unsigned afterCycles,
                                  const char*& error) {
    if (access != ROVIKSIM_ACCESS_READ && access != ROVIKSIM_ACCESS_WRITE)
        return Fail(error, ROVIKSIM_E_RANGE, texts::kAccessKindRange);
    if (accessPending_)
        return Fail(error, ROVIKSIM_E_IN_USE, texts::kAccessPending);
    accessPending_ = true;
    accessAddress_ = address;
    accessKind_ = access;
    accessAfter_ = afterCycles;
    return ROVIKSIM_OK;
}

// ---- the simulated target ----------------------------------------------------------------

int SimulatedUnit::Run(unsigned long long cycles) {
    if (!running_) {
        running_ = true;
        runCycles_ = 0;
        stopJob_ = 0;
        resumed_ = cycleInInstruction_ == 0;
    }
    for (unsigned long long cycle = 0; cycle < cycles && running_; ++cycle) {
        if (cycleInInstruction_ == 0 && !resumed_) {
            const int halting = MatchComparators(0, ROVIKSIM_FIRST_DATA_COMPARATOR, pc_, kFetch);
            if (halting != 0) {
                Stop(halting);
                break;
            }
        }
        StepCycle();
    }
    return RunState();
}

int SimulatedUnit::Halt() {
    if (running_)
        Stop(0);
    return RunState();
}

// Counts a match on every enabled comparator of [first, end) whose address is the given one
// in the bits its mask compares and, unless the access is a fetch, whose access kinds
// include it. Answers the job number of the first of them that halts, 0 when none does.
int SimulatedUnit::MatchComparators(int first, int end, unsigned address, int access) {
    int halting = 0;
    for (int comparator = first; comparator < end; ++comparator) {
        const Job& slot = units_[comparator];
        const unsigned mask = ComparatorMask(comparator);
        if (!slot.enabled || (slot.address & mask) != (address & mask) ||
            (access != kFetch && (slot.access & access) == 0))
            continue;
        Match(comparator);
        if (slot.halts && halting == 0)
            halting = slot.number;
    }
    return halting;
}

void SimulatedUnit::Match(int unit) {
    ++units_[unit].hits;
}

void SimulatedUnit::CountEvent(int counter) {
    ++counters_[counter];
    Job& slot = units_[ROVIKSIM_COUNTER_UNIT(counter)];
    if (!slot.enabled || ++slot.progress < slot.count)
        return;
    slot.progress = 0;
    Match(ROVIKSIM_COUNTER_UNIT(counter));
    if (slot.halts && pendingStopJob_ == 0)
        pendingStopJob_ = slot.number;
}

void SimulatedUnit::StepCycle() {
    resumed_ = false;
    ++clock_;
    ++runCycles_;
    ++cyclesSinceReset_;
    CountEvent(ROVIKSIM_COUNTER_CYCLES);
    if (accessPending_) {
        if (accessAfter_ > 0) {
            --accessAfter_;
        } else {
            accessPending_ = false;
            CountEvent(ROVIKSIM_COUNTER_ACCESSES);
            const int halting = MatchComparators(ROVIKSIM_FIRST_DATA_COMPARATOR,
                                                 ROVIKSIM_COMPARATORS, accessAddress_, accessKind_);
            if (halting != 0 && skidInstructions_ == 0) {
                skidInstructions_ = ROVIKSIM_DATA_SKID;
                skidJob_ = halting;
            }
        }
    }
    if (++cycleInInstruction_ == InstructionCycles(pc_))
        CompleteInstruction();
}

void SimulatedUnit::CompleteInstruction() {
    cycleInInstruction_ = 0;
    pc_ += 4;
    if (pc_ == kLoopEnd)
        pc_ = ROVIKSIM_RESET_ADDRESS;
    CountEvent(ROVIKSIM_COUNTER_INSTRUCTIONS);
    if (pendingStopJob_ != 0) {
        Stop(pendingStopJob_);
    } else if (skidInstructions_ > 0 && --skidInstructions_ == 0) {
        Stop(skidJob_);
    }
}

void SimulatedUnit::Stop(int jobNumber) {
    running_ = false;
    stopJob_ = jobNumber;
    pendingStopJob_ = 0;
    skidInstructions_ = 0;
    skidJob_ = 0;
}

} // namespace rovik_sim

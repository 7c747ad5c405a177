// The simulator's answers to requests it cannot carry out: a failure result and a text,
// never a crash. Each case runs through RovikIF on a freshly created system after its own
// set-up; the guards that no call through RovikIF can reach are called on the module.
#include "rovikif/rovikif.h"

#include "sim_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr int kSystem = 9;
constexpr int kNeverCreated = 10;

RovikSimJob Break(int comparator, unsigned address = 0x1040) {
    return {1, ROVIKSIM_JOB_BREAK, comparator, address, 0};
}
RovikSimJob Watch(int comparator) {
    return {1, ROVIKSIM_JOB_WATCH, comparator, 0x8000, 0};
}
RovikSimJob Count(int counter, unsigned count) {
    return {1, ROVIKSIM_JOB_COUNT, counter, 0, count};
}

int ProgramJob(RovikSimJob job, int access, char** text) {
    return ProgramRovik(&job, kSystem, access, nullptr, text);
}

struct BadRequest {
    const char* name;
    std::function<void(const sim_test::SimModule&)> setUp; // may be empty
    std::function<long long(char** text)> request;
    long long result;
    const char* text; // part of the error text
};

std::ostream& operator<<(std::ostream& out, const BadRequest& c) {
    return out << c.name;
}

void ProgramBreak(int comparator) {
    char* text = nullptr;
    ProgramJob(Break(comparator), 0, &text);
}

unsigned long long value = 0;

const BadRequest kBadRequests[] = {
    {"ProgramNullJob",
     {},
     [](char** t) { return ProgramRovik(nullptr, kSystem, 0, nullptr, t); },
     ROVIKSIM_E_NULL,
     "job is a null pointer"},
    {"ProgramJobNumberZero",
     {},
     [](char** t) {
         return ProgramJob({0, ROVIKSIM_JOB_BREAK, 0, 0x1000, 0}, 0, t);
     },
     ROVIKSIM_E_BAD_JOB,
     "job number must be positive"},
    {"ProgramUnknownKind",
     {},
     [](char** t) {
         return ProgramJob({1, 9, 0, 0x1000, 0}, 0, t);
     },
     ROVIKSIM_E_BAD_JOB,
     "unknown job kind"},
    {"ProgramComparatorOutOfRange",
     {},
     [](char** t) { return ProgramJob(Break(4), 0, t); },
     ROVIKSIM_E_RANGE,
     "comparator index out of range"},
    {"ProgramNegativeComparator",
     {},
     [](char** t) { return ProgramJob(Break(-2), 0, t); },
     ROVIKSIM_E_RANGE,
     "comparator index out of range"},
    {"ProgramBreakOnDataComparator",
     {},
     [](char** t) { return ProgramJob(Break(2), 0, t); },
     ROVIKSIM_E_BAD_JOB,
     "needs a program-address comparator"},
    {"ProgramWatchOnProgramComparator",
     {},
     [](char** t) { return ProgramJob(Watch(1), ROVIKSIM_ACCESS_READ, t); },
     ROVIKSIM_E_BAD_JOB,
     "needs a data comparator"},
    {"ProgramWatchWithoutAccess",
     {},
     [](char** t) { return ProgramJob(Watch(2), 0, t); },
     ROVIKSIM_E_RANGE,
     "a watch needs access"},
    {"ProgramComparatorInUse", [](const sim_test::SimModule&) { ProgramBreak(0); },
     [](char** t) { return ProgramJob(Break(0, 0x1080), 0, t); }, ROVIKSIM_E_IN_USE,
     "comparator holds a job already"},
    {"ProgramNoFreeComparator",
     [](const sim_test::SimModule&) {
         ProgramBreak(0);
         ProgramBreak(1);
     },
     [](char** t) { return ProgramJob(Break(ROVIKSIM_ANY_COMPARATOR), 0, t); }, ROVIKSIM_E_IN_USE,
     "no free comparator"},
    {"ProgramCounterOutOfRange",
     {},
     [](char** t) { return ProgramJob(Count(3, 5), 0, t); },
     ROVIKSIM_E_RANGE,
     "counter index out of range"},
    {"ProgramCountOfZero",
     {},
     [](char** t) { return ProgramJob(Count(0, 0), 0, t); },
     ROVIKSIM_E_RANGE,
     "count of at least 1"},
    {"ProgramCounterInUse",
     [](const sim_test::SimModule&) {
         char* text = nullptr;
         ProgramJob(Count(1, 5), 0, &text);
     },
     [](char** t) { return ProgramJob(Count(1, 9), 0, t); }, ROVIKSIM_E_IN_USE,
     "counter holds a job already"},
    {"DetectModeNullJob",
     {},
     [](char** t) { return ProgramRovikInDetectMode(nullptr, kSystem, 0, t); },
     ROVIKSIM_E_NULL,
     "job is a null pointer"},
    {"TestModeComparatorInUse", [](const sim_test::SimModule&) { ProgramBreak(1); },
     [](char** t) {
         RovikSimJob job = Break(1);
         return ProgramRovikInTestMode(&job, kSystem, 0, t);
     },
     ROVIKSIM_E_IN_USE, "comparator holds a job already"},
    {"ReadCounterOutOfRange",
     {},
     [](char** t) { return ReadCounterValue(kSystem, 3, 0, &value, t); },
     ROVIKSIM_E_RANGE,
     "counter index out of range"},
    {"ReadCounterBadPart",
     {},
     [](char** t) { return ReadCounterValue(kSystem, 0, 3, &value, t); },
     ROVIKSIM_E_RANGE,
     "part must be"},
    {"ReadCounterNullValue",
     {},
     [](char** t) { return ReadCounterValue(kSystem, 0, 0, nullptr, t); },
     ROVIKSIM_E_NULL,
     "value is a null pointer"},
    {"ReadCounterWhileRunning", [](const sim_test::SimModule& sim) { sim.Run(kSystem, 10); },
     [](char** t) { return ReadCounterValue(kSystem, 0, 0, &value, t); }, ROVIKSIM_E_RUNNING,
     "cannot be read while the target runs"},
    {"ReadTimerOutOfRange",
     {},
     [](char** t) { return ReadTimerValue(kSystem, 2, 0, &value, t); },
     ROVIKSIM_E_RANGE,
     "timer index out of range"},
    {"ReadTimerNullValue",
     {},
     [](char** t) { return ReadTimerValue(kSystem, 0, 1, nullptr, t); },
     ROVIKSIM_E_NULL,
     "value is a null pointer"},
    {"ReservePinOutOfRange",
     {},
     [](char** t) { return ReserveEmuPin(kSystem, 2, nullptr, t); },
     ROVIKSIM_E_RANGE,
     "emulation pin out of range"},
    {"ReservePinReserved",
     [](const sim_test::SimModule&) {
         char* text = nullptr;
         ReserveEmuPin(kSystem, 0, nullptr, &text);
     },
     [](char** t) { return ReserveEmuPin(kSystem, 0, nullptr, t); }, ROVIKSIM_E_IN_USE,
     "reserved already"},
    {"ReleasePinNotReserved",
     {},
     [](char** t) { return ReleaseEmuPin(kSystem, 1, t); },
     ROVIKSIM_E_NOT_IN_USE,
     "pin is not reserved"},
    {"ReleasePinOutOfRange",
     {},
     [](char** t) { return ReleaseEmuPin(kSystem, -1, t); },
     ROVIKSIM_E_RANGE,
     "emulation pin out of range"},
    {"DisableFreeUnit",
     {},
     [](char** t) { return DisableRovik(kSystem, nullptr, 0, false, t); },
     ROVIKSIM_E_NOT_IN_USE,
     "holds no job"},
    {"DisableUnitOutOfRange",
     {},
     [](char** t) { return DisableRovik(kSystem, nullptr, 7, false, t); },
     ROVIKSIM_E_RANGE,
     "unit out of range"},
    {"ReleaseFreeUnit",
     {},
     [](char** t) { return ReleaseRovik(kSystem, 3, false, t); },
     ROVIKSIM_E_NOT_IN_USE,
     "holds no job"},
    {"ReleaseUnitOutOfRange",
     {},
     [](char** t) { return ReleaseRovik(kSystem, 9, true, t); },
     ROVIKSIM_E_RANGE,
     "unit out of range"},
    {"StateUnknownSelector",
     {},
     [](char** t) { return GetCurrentState(kSystem, 99, t); },
     ROVIKSIM_E_RANGE,
     "unknown state selector"},
    {"IsPreciseComparatorOutOfRange",
     {},
     [](char** t) { return static_cast<long long>(IsPreciseBP(kSystem, 4, t)); },
     0,
     "comparator index out of range"},
    {"CounterRegisterOutOfRange",
     {},
     [](char** t) { return GetCounterRegIndex(kSystem, 3, t); },
     ROVIKSIM_E_RANGE,
     "counter index out of range"},
    {"TimerRegisterOutOfRange",
     {},
     [](char** t) { return GetTimerRegIndex(kSystem, -1, t); },
     ROVIKSIM_E_RANGE,
     "timer index out of range"},
    {"ConvertNullValue",
     {},
     [](char** t) { return ConvertCounterValue(kSystem, 0, nullptr, t); },
     ROVIKSIM_E_NULL,
     "value is a null pointer"},
    {"ConvertCounterOutOfRange",
     {},
     [](char** t) { return ConvertCounterValue(kSystem, 5, &value, t); },
     ROVIKSIM_E_RANGE,
     "counter index out of range"},
    {"ConvertCounterNegative",
     {},
     [](char** t) { return ConvertCounterValue(kSystem, -1, &value, t); },
     ROVIKSIM_E_RANGE,
     "counter index out of range"},
    {"MacroNull",
     {},
     [](char** t) { return CreateMacro(kSystem, nullptr, 1, nullptr, t); },
     ROVIKSIM_E_NULL,
     "macro is a null pointer"},
    {"MacroUnknownKind",
     {},
     [](char** t) {
         RovikSimJob job{};
         return CreateMacro(kSystem, &job, 0, nullptr, t);
     },
     ROVIKSIM_E_BAD_JOB,
     "unknown job kind"},
    {"MaskComparatorOutOfRange",
     {},
     [](char** t) {
         unsigned mask = 0;
         return GetDPMask(kSystem, nullptr, 4, &mask, nullptr, t);
     },
     ROVIKSIM_E_RANGE,
     "comparator index out of range"},
    {"MaskNull",
     {},
     [](char** t) { return GetDPMask(kSystem, nullptr, 0, nullptr, nullptr, t); },
     ROVIKSIM_E_NULL,
     "mask is a null pointer"},

    // Requests with several faults: the first found answers. The arguments are checked in
    // their order (a job's number, kind, comparator or counter, their fit, then its access
    // or count), and what the unit's state refuses after them.
    {"ProgramJobNumberBeforeKind",
     {},
     [](char** t) {
         return ProgramJob({0, 9, 0, 0x1000, 0}, 0, t);
     },
     ROVIKSIM_E_BAD_JOB,
     "job number must be positive"},
    {"ProgramComparatorRangeBeforeAccess",
     {},
     [](char** t) { return ProgramJob(Watch(5), 0, t); },
     ROVIKSIM_E_RANGE,
     "comparator index out of range"},
    {"ProgramFitBeforeAccess",
     {},
     [](char** t) { return ProgramJob(Watch(1), 0, t); },
     ROVIKSIM_E_BAD_JOB,
     "needs a data comparator"},
    {"ProgramFitBeforeInUse", [](const sim_test::SimModule&) { ProgramBreak(0); },
     [](char** t) { return ProgramJob(Watch(0), ROVIKSIM_ACCESS_READ, t); }, ROVIKSIM_E_BAD_JOB,
     "needs a data comparator"},
    {"ProgramAccessBeforeInUse",
     [](const sim_test::SimModule&) {
         char* text = nullptr;
         ProgramJob(Watch(2), ROVIKSIM_ACCESS_READ, &text);
     },
     [](char** t) { return ProgramJob(Watch(2), 0, t); }, ROVIKSIM_E_RANGE, "a watch needs access"},
    {"ProgramCounterRangeBeforeCount",
     {},
     [](char** t) { return ProgramJob(Count(3, 0), 0, t); },
     ROVIKSIM_E_RANGE,
     "counter index out of range"},
    {"ProgramCountBeforeInUse",
     [](const sim_test::SimModule&) {
         char* text = nullptr;
         ProgramJob(Count(1, 5), 0, &text);
     },
     [](char** t) { return ProgramJob(Count(1, 0), 0, t); }, ROVIKSIM_E_RANGE,
     "count of at least 1"},
    {"ReadCounterRangeBeforePart",
     {},
     [](char** t) { return ReadCounterValue(kSystem, 3, 3, nullptr, t); },
     ROVIKSIM_E_RANGE,
     "counter index out of range"},
    {"ReadCounterPartBeforeNullValue",
     {},
     [](char** t) { return ReadCounterValue(kSystem, 0, 3, nullptr, t); },
     ROVIKSIM_E_RANGE,
     "part must be"},
    {"ReadCounterPartBeforeRunning", [](const sim_test::SimModule& sim) { sim.Run(kSystem, 10); },
     [](char** t) { return ReadCounterValue(kSystem, 0, 3, &value, t); }, ROVIKSIM_E_RANGE,
     "part must be"},
    {"ReadCounterNullValueBeforeRunning",
     [](const sim_test::SimModule& sim) { sim.Run(kSystem, 10); },
     [](char** t) { return ReadCounterValue(kSystem, 0, 0, nullptr, t); }, ROVIKSIM_E_NULL,
     "value is a null pointer"},
    {"ReadTimerRangeBeforeNullValue",
     {},
     [](char** t) { return ReadTimerValue(kSystem, 2, 5, nullptr, t); },
     ROVIKSIM_E_RANGE,
     "timer index out of range"},
    {"ConvertRangeBeforeNullValue",
     {},
     [](char** t) { return ConvertCounterValue(kSystem, 5, nullptr, t); },
     ROVIKSIM_E_RANGE,
     "counter index out of range"},
    {"MacroNullBeforeKind",
     {},
     [](char** t) { return CreateMacro(kSystem, nullptr, 0, nullptr, t); },
     ROVIKSIM_E_NULL,
     "macro is a null pointer"},
    {"MaskRangeBeforeNull",
     {},
     [](char** t) { return GetDPMask(kSystem, nullptr, 4, nullptr, nullptr, t); },
     ROVIKSIM_E_RANGE,
     "comparator index out of range"},
};

class SimBadRequest : public ::testing::TestWithParam<BadRequest> {};

TEST_P(SimBadRequest, AnswersAFailureWithItsText) {
    const BadRequest& c = GetParam();
    sim_test::SimModule sim;
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(kSystem, sim_test::SimulatorPath(), nullptr, nullptr, &text), 0);
    if (c.setUp)
        c.setUp(sim);
    text = nullptr;
    EXPECT_EQ(c.request(&text), c.result);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find(c.text), std::string::npos) << text;
    // The unit goes on answering.
    char* stateText = nullptr;
    EXPECT_GT(GetCurrentState(kSystem, ROVIKSIM_SELECT_RUN_STATE, &stateText), 0);
    EXPECT_EQ(ReleaseSystem(kSystem, &stateText), kSystem);
}

INSTANTIATE_TEST_SUITE_P(Table, SimBadRequest, ::testing::ValuesIn(kBadRequests),
                         [](const testing::TestParamInfo<BadRequest>& param) {
                             return std::string(param.param.name);
                         });

// A system the module never created cannot come through RovikIF (it answers those itself),
// so these calls go to the module directly. The boolean questions answer false, the others
// the no-system code; each with the no-system text.
struct UnknownSystemCall {
    const char* name;
    long long result;
    std::function<long long(const sim_test::SimModule&, char**)> call;
};

std::ostream& operator<<(std::ostream& out, const UnknownSystemCall& c) {
    return out << c.name;
}

template <typename Function> Function In(const sim_test::SimModule& sim, const char* name) {
    return sim.Entry<Function>(name);
}

// The module's entry point of the name, of the type Function, called with the arguments
// and the error text after them.
template <typename Function, typename... Arguments>
UnknownSystemCall Call(const char* name, long long result, Arguments... arguments) {
    return {name, result, [name, arguments...](const sim_test::SimModule& sim, char** t) {
                return static_cast<long long>(In<Function>(sim, name)(arguments..., t));
            }};
}

int sizeRequired = 0;
unsigned long long cycles = 0;
RovikSimJob job = Break(0);

// An entry point RovikIF looks up, and a control of the simulator.
#define ENTRY(name, ...) Call<RovikEntity_##name##_fn>(#name, __VA_ARGS__)
#define CONTROL(name, ...) Call<RovikSim_##name##_fn>("RovikSim_" #name, __VA_ARGS__)

constexpr int kNoSystem = ROVIKSIM_E_NO_SYSTEM;
constexpr int kFalse = 0;

const UnknownSystemCall kUnknownSystemCalls[] = {
    ENTRY(ReleaseSystem, kNoSystem, kNeverCreated),
    ENTRY(RovikPreRun, kNoSystem, kNeverCreated),
    ENTRY(CanAccessRegardlessOfExecution, kFalse, kNeverCreated),
    ENTRY(CanAccessWhileRunning, kFalse, kNeverCreated),
    ENTRY(DSPHaltRefresh, kNoSystem, kNeverCreated),
    ENTRY(DisableAllRovik, kNoSystem, kNeverCreated),
    ENTRY(EnableAllRovik, kNoSystem, kNeverCreated),
    ENTRY(GetStopCpuJobNumber, kNoSystem, kNeverCreated),
    ENTRY(ResetSystem, kNoSystem, kNeverCreated),
    ENTRY(UpdateMemoryMap, kNoSystem, kNeverCreated),
    ENTRY(BreakpointSizeIsRequired, kNoSystem, kNeverCreated, &sizeRequired),
    ENTRY(DisableRovik, kNoSystem, kNeverCreated, nullptr, 0, false),
    ENTRY(GetCurrentState, kNoSystem, kNeverCreated, 0),
    ENTRY(HasPreciseHWBP, kFalse, kNeverCreated, false),
    ENTRY(IsPreciseHWBP, kFalse, kNeverCreated, 0),
    ENTRY(ProgramRovik, kNoSystem, &job, kNeverCreated, 0, nullptr),
    ENTRY(ProgramRovikInDetectMode, kNoSystem, &job, kNeverCreated, 0),
    ENTRY(ProgramRovikInTestMode, kNoSystem, &job, kNeverCreated, 0),
    ENTRY(ReadCounterValue, kNoSystem, kNeverCreated, 0, 0, &value),
    ENTRY(ReadTimerValue, kNoSystem, kNeverCreated, 0, 0, &value),
    ENTRY(ReleaseRovikForRestart, kNoSystem, kNeverCreated, ROVIKSIM_ALL_UNITS, true),
    ENTRY(ReleaseRovik, kNoSystem, kNeverCreated, ROVIKSIM_ALL_UNITS),
    ENTRY(ReleaseEmuPin, kNoSystem, kNeverCreated, 0),
    ENTRY(ReserveEmuPin, kNoSystem, kNeverCreated, 0, nullptr),
    CONTROL(Run, kNoSystem, kNeverCreated, 10ull),
    CONTROL(Halt, kNoSystem, kNeverCreated),
    CONTROL(Access, kNoSystem, kNeverCreated, 0x8000u, ROVIKSIM_ACCESS_READ, 0u),
    CONTROL(Clock, kNoSystem, kNeverCreated, &cycles),
};

#undef ENTRY
#undef CONTROL

class SimUnknownSystem : public ::testing::TestWithParam<UnknownSystemCall> {};

TEST_P(SimUnknownSystem, AnswersAFailureWithItsText) {
    sim_test::SimModule sim;
    char* text = nullptr;
    EXPECT_EQ(GetParam().call(sim, &text), GetParam().result);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("no such system"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Table, SimUnknownSystem, ::testing::ValuesIn(kUnknownSystemCalls),
                         [](const testing::TestParamInfo<UnknownSystemCall>& param) {
                             return std::string(param.param.name);
                         });

// An unknown system is found before any fault of the arguments.
TEST(SimSeveralFaults, AnUnknownSystemAnswersBeforeTheArguments) {
    sim_test::SimModule sim;
    char* text = nullptr;
    EXPECT_EQ(In<RovikEntity_ReadCounterValue_fn>(sim, "ReadCounterValue")(kNeverCreated, 9, 9,
                                                                           nullptr, &text),
              ROVIKSIM_E_NO_SYSTEM);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("no such system"), std::string::npos) << text;
    text = nullptr;
    EXPECT_EQ(In<RovikEntity_ProgramRovik_fn>(sim, "ProgramRovik")(nullptr, kNeverCreated, 0,
                                                                   nullptr, &text),
              ROVIKSIM_E_NO_SYSTEM);
    text = nullptr;
    EXPECT_EQ(sim.Entry<RovikSim_Access_fn>("RovikSim_Access")(kNeverCreated, 0, 0, 0, &text),
              ROVIKSIM_E_NO_SYSTEM);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("no such system"), std::string::npos) << text;
}

// The controls' own bad requests, which only a host that loads the module can make.
TEST(SimControls, RejectBadAccessesAndNullClock) {
    sim_test::SimModule sim;
    char* text = nullptr;
    ASSERT_EQ(
        sim.Entry<RovikEntity_CreateSystem_fn>("CreateSystem")(kSystem, nullptr, nullptr, &text),
        ROVIKSIM_OK);
    EXPECT_EQ(sim.Access(kSystem, 0x8000, ROVIKSIM_ACCESS_ANY, 0), ROVIKSIM_E_RANGE);
    EXPECT_EQ(sim.Access(kSystem, 0x8000, ROVIKSIM_ACCESS_READ, 0), ROVIKSIM_OK);
    EXPECT_EQ(sim.Access(kSystem, 0x8000, ROVIKSIM_ACCESS_READ, 0), ROVIKSIM_E_IN_USE);
    // The kind is checked before the pending access.
    EXPECT_EQ(sim.Access(kSystem, 0x8000, ROVIKSIM_ACCESS_ANY, 0), ROVIKSIM_E_RANGE);
    EXPECT_EQ(sim.Entry<RovikSim_Clock_fn>("RovikSim_Clock")(kSystem, nullptr, &text),
              ROVIKSIM_E_NULL);
    EXPECT_NE(std::string(text).find("null pointer"), std::string::npos);
    EXPECT_EQ(sim.Entry<RovikEntity_ReleaseSystem_fn>("ReleaseSystem")(kSystem, &text),
              ROVIKSIM_OK);
}

} // namespace

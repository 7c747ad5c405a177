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
// so these calls go to the module directly.
struct UnknownSystemCall {
    const char* name;
    std::function<long long(const sim_test::SimModule&, char**)> call;
};

std::ostream& operator<<(std::ostream& out, const UnknownSystemCall& c) {
    return out << c.name;
}

template <typename Function> Function In(const sim_test::SimModule& sim, const char* name) {
    return sim.Entry<Function>(name);
}

#define PLAIN(name)                                                                                 \
    UnknownSystemCall {                                                                             \
#name,                                                                                      \
            [](const sim_test::SimModule& sim, char** t)                                            \
                 -> long long { return In<RovikEntity_##name##_fn>(sim, #name)(kNeverCreated, t); } \
    }

const UnknownSystemCall kUnknownSystemCalls[] = {
    PLAIN(ReleaseSystem),
    PLAIN(RovikPreRun),
    PLAIN(CanAccessRegardlessOfExecution),
    PLAIN(CanAccessWhileRunning),
    PLAIN(DSPHaltRefresh),
    PLAIN(DisableAllRovik),
    PLAIN(EnableAllRovik),
    PLAIN(GetStopCpuJobNumber),
    PLAIN(ResetSystem),
    PLAIN(UpdateMemoryMap),
    {"BreakpointSizeIsRequired",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         int size = 0;
         return In<RovikEntity_BreakpointSizeIsRequired_fn>(sim, "BreakpointSizeIsRequired")(
             kNeverCreated, &size, t);
     }},
    {"DisableRovik",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikEntity_DisableRovik_fn>(sim, "DisableRovik")(kNeverCreated, nullptr, 0,
                                                                     false, t);
     }},
    {"GetCurrentState",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikEntity_GetCurrentState_fn>(sim, "GetCurrentState")(kNeverCreated, 0, t);
     }},
    {"HasPreciseHWBP",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikEntity_HasPreciseHWBP_fn>(sim, "HasPreciseHWBP")(kNeverCreated, false, t);
     }},
    {"IsPreciseHWBP",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikEntity_IsPreciseHWBP_fn>(sim, "IsPreciseHWBP")(kNeverCreated, 0, t);
     }},
    {"ProgramRovik",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         RovikSimJob job = Break(0);
         return In<RovikEntity_ProgramRovik_fn>(sim, "ProgramRovik")(&job, kNeverCreated, 0,
                                                                     nullptr, t);
     }},
    {"ProgramRovikInDetectMode",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         RovikSimJob job = Break(0);
         return In<RovikEntity_ProgramRovikInDetectMode_fn>(sim, "ProgramRovikInDetectMode")(
             &job, kNeverCreated, 0, t);
     }},
    {"ProgramRovikInTestMode",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         RovikSimJob job = Break(0);
         return In<RovikEntity_ProgramRovikInTestMode_fn>(sim, "ProgramRovikInTestMode")(
             &job, kNeverCreated, 0, t);
     }},
    {"ReadCounterValue",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikEntity_ReadCounterValue_fn>(sim, "ReadCounterValue")(kNeverCreated, 0, 0,
                                                                             &value, t);
     }},
    {"ReadTimerValue",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikEntity_ReadTimerValue_fn>(sim, "ReadTimerValue")(kNeverCreated, 0, 0,
                                                                         &value, t);
     }},
    {"ReleaseRovikForRestart",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikEntity_ReleaseRovikForRestart_fn>(sim, "ReleaseRovikForRestart")(
             kNeverCreated, ROVIKSIM_ALL_UNITS, true, t);
     }},
    {"ReleaseRovik",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikEntity_ReleaseRovik_fn>(sim, "ReleaseRovik")(kNeverCreated,
                                                                     ROVIKSIM_ALL_UNITS, t);
     }},
    {"ReleaseEmuPin",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikEntity_ReleaseEmuPin_fn>(sim, "ReleaseEmuPin")(kNeverCreated, 0, t);
     }},
    {"ReserveEmuPin",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikEntity_ReserveEmuPin_fn>(sim, "ReserveEmuPin")(kNeverCreated, 0, nullptr,
                                                                       t);
     }},
    {"RovikSim_Run",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikSim_Run_fn>(sim, "RovikSim_Run")(kNeverCreated, 10, t);
     }},
    {"RovikSim_Halt",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikSim_Halt_fn>(sim, "RovikSim_Halt")(kNeverCreated, t);
     }},
    {"RovikSim_Access",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         return In<RovikSim_Access_fn>(sim, "RovikSim_Access")(kNeverCreated, 0x8000,
                                                               ROVIKSIM_ACCESS_READ, 0, t);
     }},
    {"RovikSim_Clock",
     [](const sim_test::SimModule& sim, char** t) -> long long {
         unsigned long long cycles = 0;
         return In<RovikSim_Clock_fn>(sim, "RovikSim_Clock")(kNeverCreated, &cycles, t);
     }},
};

class SimUnknownSystem : public ::testing::TestWithParam<UnknownSystemCall> {};

TEST_P(SimUnknownSystem, AnswersAFailureWithItsText) {
    sim_test::SimModule sim;
    char* text = nullptr;
    const long long result = GetParam().call(sim, &text);
    // The boolean questions answer false, the others the no-system code.
    EXPECT_TRUE(result == ROVIKSIM_E_NO_SYSTEM || result == 0) << result;
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("no such system"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Table, SimUnknownSystem, ::testing::ValuesIn(kUnknownSystemCalls),
                         [](const testing::TestParamInfo<UnknownSystemCall>& param) {
                             return std::string(param.param.name);
                         });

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
    EXPECT_EQ(sim.Entry<RovikSim_Clock_fn>("RovikSim_Clock")(kSystem, nullptr, &text),
              ROVIKSIM_E_NULL);
    EXPECT_NE(std::string(text).find("null pointer"), std::string::npos);
    EXPECT_EQ(sim.Entry<RovikEntity_ReleaseSystem_fn>("ReleaseSystem")(kSystem, &text),
              ROVIKSIM_OK);
}

} // namespace

// The simulator driven through RovikIF as a host drives it: jobs programmed, the target
// run by the module's own controls until a job stops it, counters, timers and state read.
#include "rovikif/rovikif.h"

#include "sim_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr int kSystem = 5;

class SimSession : public ::testing::Test {
  protected:
    void SetUp() override {
        char* text = nullptr;
        ASSERT_EQ(CreateSystem(kSystem, sim_test::SimulatorPath(), nullptr, nullptr, &text), 0);
        ASSERT_EQ(text, nullptr);
    }
    void TearDown() override {
        char* text = nullptr;
        EXPECT_EQ(ReleaseSystem(kSystem, &text), kSystem);
    }

    int Program(RovikSimJob job, int access = 0) {
        char* text = nullptr;
        const int result = ProgramRovik(&job, kSystem, access, nullptr, &text);
        EXPECT_EQ(text, nullptr) << text;
        return result;
    }
    unsigned long long Counter(int counter) {
        unsigned long long value = ~0ull;
        char* text = nullptr;
        EXPECT_EQ(ReadCounterValue(kSystem, counter, 0, &value, &text), ROVIKSIM_OK);
        return value;
    }
    unsigned long long Timer(int timer) {
        unsigned long long value = ~0ull;
        char* text = nullptr;
        EXPECT_EQ(ReadTimerValue(kSystem, timer, 0, &value, &text), ROVIKSIM_OK);
        return value;
    }
    int State(int selector) {
        char* text = nullptr;
        return GetCurrentState(kSystem, selector, &text);
    }
    int StopJob() {
        char* text = nullptr;
        return GetStopCpuJobNumber(kSystem, &text);
    }

    sim_test::SimModule sim_;
};

TEST_F(SimSession, PreciseBreakStopsBeforeTheWatchedInstruction) {
    ASSERT_EQ(Program({7, ROVIKSIM_JOB_BREAK, 0, 0x1040, 0}), ROVIKSIM_OK);
    EXPECT_EQ(sim_.Run(kSystem, 1000), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(StopJob(), 7);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PC), 0x1040);
    // 16 instructions, four of them two-cycle ones.
    EXPECT_EQ(Counter(ROVIKSIM_COUNTER_INSTRUCTIONS), 16u);
    EXPECT_EQ(Counter(ROVIKSIM_COUNTER_CYCLES), 20u);
    EXPECT_EQ(Timer(ROVIKSIM_TIMER_RUN), 20u);
    EXPECT_EQ(Timer(ROVIKSIM_TIMER_SYSTEM), 20u / ROVIKSIM_TIMER_PRESCALE);
    EXPECT_EQ(State(ROVIKSIM_SELECT_HITS + 0), 1);

    // Running on passes the break it stopped at and meets it again one loop later.
    EXPECT_EQ(sim_.Run(kSystem, 1000), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(Timer(ROVIKSIM_TIMER_RUN), 80u);
    EXPECT_EQ(State(ROVIKSIM_SELECT_HITS + 0), 2);
}

TEST_F(SimSession, DataWatchStopsImpreciselyAfterTheAccess) {
    ASSERT_EQ(
        Program({9, ROVIKSIM_JOB_WATCH, ROVIKSIM_ANY_COMPARATOR, 0x8000, 0}, ROVIKSIM_ACCESS_WRITE),
        ROVIKSIM_OK);
    ASSERT_EQ(sim_.Access(kSystem, 0x8004, ROVIKSIM_ACCESS_WRITE, 5), ROVIKSIM_OK);
    EXPECT_EQ(sim_.Run(kSystem, 1000), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(StopJob(), 9);
    // The access falls in the sixth cycle (instruction 0x1010); two instruction boundaries
    // later the target stops, with 0x1018 next.
    EXPECT_EQ(State(ROVIKSIM_SELECT_PC), 0x1018);
    EXPECT_EQ(Counter(ROVIKSIM_COUNTER_ACCESSES), 1u);
    EXPECT_EQ(Counter(ROVIKSIM_COUNTER_CYCLES), 7u);
}

TEST_F(SimSession, AReadDoesNotMatchAWriteWatch) {
    ASSERT_EQ(Program({9, ROVIKSIM_JOB_WATCH, 2, 0x8000, 0}, ROVIKSIM_ACCESS_WRITE), ROVIKSIM_OK);
    ASSERT_EQ(sim_.Access(kSystem, 0x8000, ROVIKSIM_ACCESS_READ, 0), ROVIKSIM_OK);
    EXPECT_EQ(sim_.Run(kSystem, 100), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(State(ROVIKSIM_SELECT_HITS + 2), 0);
}

TEST_F(SimSession, CounterJobStopsWhenItHasCounted) {
    ASSERT_EQ(Program({3, ROVIKSIM_JOB_COUNT, ROVIKSIM_COUNTER_INSTRUCTIONS, 0, 10}), ROVIKSIM_OK);
    EXPECT_EQ(sim_.Run(kSystem, 1000), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(StopJob(), 3);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PC), 0x1028);
    EXPECT_EQ(Counter(ROVIKSIM_COUNTER_CYCLES), 12u);
}

TEST_F(SimSession, DetectModeCountsMatchesAndTheTargetRunsOn) {
    RovikSimJob job{4, ROVIKSIM_JOB_BREAK, 1, 0x1000, 0};
    char* text = nullptr;
    ASSERT_EQ(ProgramRovikInDetectMode(&job, kSystem, 0, &text), ROVIKSIM_OK);
    EXPECT_EQ(sim_.Run(kSystem, 161), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(State(ROVIKSIM_SELECT_HITS + 1), 2);
    EXPECT_EQ(State(ROVIKSIM_SELECT_RUN_STATE), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(DSPHaltRefresh(kSystem, &text), ROVIKSIM_STATE_RUNNING);
    // Timers can be read while the target runs.
    EXPECT_EQ(Timer(ROVIKSIM_TIMER_RUN), 161u);

    EXPECT_EQ(sim_.Halt(kSystem), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(StopJob(), 0);
    EXPECT_EQ(Counter(ROVIKSIM_COUNTER_CYCLES), 161u);
}

TEST_F(SimSession, TestModeChecksWithoutProgramming) {
    RovikSimJob job{4, ROVIKSIM_JOB_BREAK, 0, 0x1000, 0};
    char* text = nullptr;
    EXPECT_EQ(ProgramRovikInTestMode(&job, kSystem, 0, &text), ROVIKSIM_OK);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PROGRAMMED), 0);
}

TEST_F(SimSession, DisabledJobsDoNotStopTheTargetUntilEnabled) {
    int unit = -1;
    RovikSimJob job{8, ROVIKSIM_JOB_BREAK, ROVIKSIM_ANY_COMPARATOR, 0x1010, 0};
    char* text = nullptr;
    ASSERT_EQ(ProgramRovik(&job, kSystem, 0, &unit, &text), ROVIKSIM_OK);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(DisableAllRovik(kSystem, &text), ROVIKSIM_OK);
    EXPECT_EQ(State(ROVIKSIM_SELECT_ENABLED), 0);
    EXPECT_EQ(sim_.Run(kSystem, 10), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(sim_.Halt(kSystem), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(EnableAllRovik(kSystem, &text), ROVIKSIM_OK);
    EXPECT_EQ(ResetSystem(kSystem, &text), ROVIKSIM_OK);
    EXPECT_EQ(sim_.Run(kSystem, 100), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(StopJob(), 8);

    int number = 0;
    EXPECT_EQ(DisableRovik(kSystem, &number, 0, true, &text), ROVIKSIM_OK);
    EXPECT_EQ(number, 8);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PROGRAMMED), 0);
}

TEST_F(SimSession, ReleaseRovikFreesUnitsAndClearsTheStopForARestart) {
    ASSERT_EQ(Program({2, ROVIKSIM_JOB_BREAK, 0, 0x1008, 0}), ROVIKSIM_OK);
    ASSERT_EQ(Program({3, ROVIKSIM_JOB_COUNT, ROVIKSIM_COUNTER_CYCLES, 0, 1000}), ROVIKSIM_OK);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PROGRAMMED), 1 | 1 << ROVIKSIM_COUNTER_UNIT(0));
    EXPECT_EQ(sim_.Run(kSystem, 100), ROVIKSIM_STATE_HALTED);
    char* text = nullptr;
    EXPECT_EQ(ReleaseRovik(kSystem, 0, true, &text), ROVIKSIM_OK);
    EXPECT_EQ(StopJob(), 0);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PROGRAMMED), 1 << ROVIKSIM_COUNTER_UNIT(0));
    EXPECT_EQ(ReleaseRovik(kSystem, ROVIKSIM_ALL_UNITS, false, &text), ROVIKSIM_OK);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PROGRAMMED), 0);
}

TEST_F(SimSession, ReleasingEveryUnitWhenNoneIsHeldSucceeds) {
    char* text = nullptr;
    EXPECT_EQ(ReleaseRovik(kSystem, ROVIKSIM_ALL_UNITS, false, &text), ROVIKSIM_OK);
    EXPECT_EQ(text, nullptr) << text;
    // With the restart flag it still clears the stop job.
    ASSERT_EQ(Program({2, ROVIKSIM_JOB_BREAK, 0, 0x1008, 0}), ROVIKSIM_OK);
    ASSERT_EQ(sim_.Run(kSystem, 100), ROVIKSIM_STATE_HALTED);
    ASSERT_EQ(ReleaseRovik(kSystem, ROVIKSIM_ALL_UNITS, false, &text), ROVIKSIM_OK);
    EXPECT_EQ(StopJob(), 2);
    EXPECT_EQ(ReleaseRovik(kSystem, ROVIKSIM_ALL_UNITS, true, &text), ROVIKSIM_OK);
    EXPECT_EQ(text, nullptr) << text;
    EXPECT_EQ(StopJob(), 0);
    // The rest of a run stays: the run timer is not cleared as a new run would.
    EXPECT_EQ(Timer(ROVIKSIM_TIMER_RUN), 2u);
}

// Called on the module itself, a success stores nothing through the error-text
// out-parameter: the caller's value stays. A caller that passes null gets no text at all.
TEST_F(SimSession, ASuccessStoresNoErrorText) {
    char sentinel[] = "the caller's own text";
    struct Success {
        const char* name;
        std::function<int(char**)> call;
    };
    unsigned long long cycles = 0, counted = 0;
    RovikSimJob job{3, ROVIKSIM_JOB_BREAK, 1, 0x1080, 0};
    const Success successes[] = {
        {"RovikSim_Run",
         [&](char** t) { return sim_.Entry<RovikSim_Run_fn>("RovikSim_Run")(kSystem, 5, t); }},
        {"RovikSim_Halt",
         [&](char** t) { return sim_.Entry<RovikSim_Halt_fn>("RovikSim_Halt")(kSystem, t); }},
        {"RovikSim_Access",
         [&](char** t) {
             return sim_.Entry<RovikSim_Access_fn>("RovikSim_Access")(kSystem, 0x8000,
                                                                      ROVIKSIM_ACCESS_READ, 9, t);
         }},
        {"RovikSim_Clock",
         [&](char** t) {
             return sim_.Entry<RovikSim_Clock_fn>("RovikSim_Clock")(kSystem, &cycles, t);
         }},
        {"ProgramRovik",
         [&](char** t) {
             return sim_.Entry<RovikEntity_ProgramRovik_fn>("ProgramRovik")(&job, kSystem, 0,
                                                                            nullptr, t);
         }},
        {"ReadCounterValue",
         [&](char** t) {
             return sim_.Entry<RovikEntity_ReadCounterValue_fn>("ReadCounterValue")(kSystem, 0, 0,
                                                                                    &counted, t);
         }},
        {"GetCurrentState",
         [&](char** t) {
             return sim_.Entry<RovikEntity_GetCurrentState_fn>("GetCurrentState")(
                 kSystem, ROVIKSIM_SELECT_RUN_STATE, t);
         }},
        {"ReleaseRovik",
         [&](char** t) {
             return sim_.Entry<RovikEntity_ReleaseRovik_fn>("ReleaseRovik")(kSystem,
                                                                            ROVIKSIM_ALL_UNITS, t);
         }},
    };
    for (const Success& success : successes) {
        SCOPED_TRACE(success.name);
        char* text = sentinel;
        EXPECT_GE(success.call(&text), 0);
        EXPECT_EQ(text, sentinel);
    }
    // The same calls again, from the reset state, with a null out-parameter.
    char* text = nullptr;
    ASSERT_EQ(ResetSystem(kSystem, &text), ROVIKSIM_OK);
    for (const Success& success : successes) {
        SCOPED_TRACE(success.name);
        EXPECT_GE(success.call(nullptr), 0);
    }
    // A failure with a null out-parameter answers its code alone.
    EXPECT_EQ(sim_.Entry<RovikSim_Clock_fn>("RovikSim_Clock")(kSystem, nullptr, nullptr),
              ROVIKSIM_E_NULL);
}

TEST_F(SimSession, PinsAreReservedAndReleased) {
    char* text = nullptr;
    int owner = 0;
    EXPECT_EQ(ReserveEmuPin(kSystem, 1, &owner, &text), ROVIKSIM_OK);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PINS), 2);
    EXPECT_EQ(ReleaseEmuPin(kSystem, 1, &text), ROVIKSIM_OK);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PINS), 0);
    EXPECT_EQ(text, nullptr);
}

TEST_F(SimSession, FixedDescriptionAnswersForEverySystem) {
    char* text = nullptr;
    EXPECT_EQ(GetCounterRegIndex(kSystem, 2, &text), ROVIKSIM_COUNTER_REGISTER_BASE + 2);
    EXPECT_EQ(GetTimerRegIndex(kSystem, 1, &text), ROVIKSIM_TIMER_REGISTER_BASE + 1);
    unsigned long long cycles = 250;
    EXPECT_EQ(ConvertCounterValue(kSystem, ROVIKSIM_COUNTER_CYCLES, &cycles, &text), 2500);
    cycles = 1ull << 40;
    EXPECT_EQ(ConvertCounterValue(kSystem, ROVIKSIM_COUNTER_INSTRUCTIONS, &cycles, &text),
              2147483647);
    RovikSimJob macro{};
    unsigned address = 0x1234;
    EXPECT_EQ(CreateMacro(kSystem, &macro, ROVIKSIM_JOB_WATCH, &address, &text), ROVIKSIM_OK);
    EXPECT_EQ(macro.kind, ROVIKSIM_JOB_WATCH);
    EXPECT_EQ(macro.index, ROVIKSIM_ANY_COMPARATOR);
    EXPECT_EQ(macro.address, 0x1234u);
    unsigned mask = 0, masked = 0;
    EXPECT_EQ(GetDPMask(kSystem, &macro, 2, &mask, &masked, &text), ROVIKSIM_OK);
    EXPECT_EQ(mask, 0xFFFFFFF0u);
    EXPECT_EQ(masked, 0x1230u);
    EXPECT_EQ(GetDPMask(kSystem, nullptr, 0, &mask, nullptr, &text), ROVIKSIM_OK);
    EXPECT_EQ(mask, 0xFFFFFFFCu);
    EXPECT_EQ(text, nullptr);
}

TEST_F(SimSession, AbilitiesOfTheUnit) {
    char* text = nullptr;
    EXPECT_TRUE(HasPreciseBP(kSystem, false, &text));
    EXPECT_FALSE(HasPreciseBP(kSystem, true, &text));
    EXPECT_TRUE(IsPreciseBP(kSystem, 1, &text));
    EXPECT_FALSE(IsPreciseBP(kSystem, 2, &text));
    EXPECT_TRUE(CanAccessWhileRunning(kSystem, &text));
    EXPECT_FALSE(CanAccessRegardlessOfExecution(kSystem, &text));
    int size = 0;
    EXPECT_EQ(BreakpointSizeIsRequired(kSystem, &size, &text), 1);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(UpdateOnMemoryMapChange(kSystem, &text), ROVIKSIM_OK);
    EXPECT_EQ(State(ROVIKSIM_SELECT_MAP_UPDATES), 1);
}

TEST_F(SimSession, ResetClearsTheTargetButKeepsJobsAndPins) {
    ASSERT_EQ(Program({2, ROVIKSIM_JOB_BREAK, 0, 0x1008, 0}), ROVIKSIM_OK);
    char* text = nullptr;
    ASSERT_EQ(ReserveEmuPin(kSystem, 0, nullptr, &text), ROVIKSIM_OK);
    EXPECT_EQ(sim_.Run(kSystem, 100), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(ResetSystem(kSystem, &text), ROVIKSIM_OK);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PC), static_cast<int>(ROVIKSIM_RESET_ADDRESS));
    EXPECT_EQ(Counter(ROVIKSIM_COUNTER_CYCLES), 0u);
    EXPECT_EQ(StopJob(), 0);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PROGRAMMED), 1);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PINS), 1);
    EXPECT_EQ(RovikPreRun(kSystem, &text), ROVIKSIM_OK);
}

TEST_F(SimSession, ASecondCreationAnswersZeroAndKeepsTheState) {
    ASSERT_EQ(Program({2, ROVIKSIM_JOB_BREAK, 0, 0x1008, 0}), ROVIKSIM_OK);
    EXPECT_EQ(sim_.Run(kSystem, 100), ROVIKSIM_STATE_HALTED);
    char* text = nullptr;
    EXPECT_EQ(CreateSystem(kSystem, sim_test::SimulatorPath(), nullptr, nullptr, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(State(ROVIKSIM_SELECT_PROGRAMMED), 1);
    EXPECT_EQ(StopJob(), 2);
}

TEST_F(SimSession, SystemsAreIndependent) {
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(kSystem + 1, sim_test::SimulatorPath(), nullptr, nullptr, &text), 0);
    ASSERT_EQ(Program({2, ROVIKSIM_JOB_BREAK, 0, 0x1008, 0}), ROVIKSIM_OK);
    EXPECT_EQ(GetCurrentState(kSystem + 1, ROVIKSIM_SELECT_PROGRAMMED, &text), 0);
    EXPECT_EQ(ReleaseSystem(kSystem + 1, &text), kSystem + 1);
}

TEST_F(SimSession, ErrorTextOutlivesTheSystem) {
    char* text = nullptr;
    ASSERT_EQ(ReserveEmuPin(kSystem, 7, nullptr, &text), ROVIKSIM_E_RANGE);
    ASSERT_NE(text, nullptr);
    const std::string before = text;
    char* releaseText = nullptr;
    ASSERT_EQ(ReleaseSystem(kSystem, &releaseText), kSystem);
    EXPECT_EQ(std::string(text), before);
    ASSERT_EQ(CreateSystem(kSystem, sim_test::SimulatorPath(), nullptr, nullptr, &releaseText), 0);
}

} // namespace

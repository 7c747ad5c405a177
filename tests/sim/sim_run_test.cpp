// How the simulated target runs: what a run starts and what it continues, where a run ends
// inside an instruction, when a match counts, when an access falls, what a halt and a reset
// leave, and what can be reached while the target runs.
#include "sim_session.h"

#include <functional>
#include <string>

namespace {

using Session = sim_test::Session;
using SimRun = sim_test::SessionFixture<::testing::Test>;

RovikSimJob Break(int job, int comparator, unsigned address) {
    return {job, ROVIKSIM_JOB_BREAK, comparator, address, 0};
}
RovikSimJob Count(int job, int counter, unsigned count) {
    return {job, ROVIKSIM_JOB_COUNT, counter, 0, count};
}

TEST_F(SimRun, ZeroCyclesSetAHaltedTargetRunning) {
    const Session& s = session_;
    ASSERT_EQ(s.Program(Break(7, 0, 0x1040)), ROVIKSIM_OK);
    ASSERT_EQ(s.Run(1000), ROVIKSIM_STATE_HALTED);
    ASSERT_EQ(s.StopJob(), 7);

    // The run starts: the stop job and the run timer are cleared, no cycle runs.
    EXPECT_EQ(s.Run(0), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_RUN_STATE), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.StopJob(), 0);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 0u);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x1040);
    EXPECT_EQ(s.Clock(), 20u);
    // On a running target 0 cycles change nothing.
    EXPECT_EQ(s.Run(0), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.Clock(), 20u);

    // The run began at the break, so it passes it, and meets it again a loop later.
    EXPECT_EQ(s.Run(1000), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.StopJob(), 7);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 80u);
    EXPECT_EQ(s.Hits(0), 2);
}

TEST_F(SimRun, RunTimerCountsFromWhenTheTargetStarted) {
    const Session& s = session_;
    ASSERT_EQ(s.Run(30), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 30u);
    // A run that continues a running target adds to the timer.
    ASSERT_EQ(s.Run(50), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 80u);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_SYSTEM), 80u / ROVIKSIM_TIMER_PRESCALE);
    // RovikPreRun keeps it while the target runs, and so does the halt.
    char* text = nullptr;
    EXPECT_EQ(RovikPreRun(s.system(), &text), ROVIKSIM_OK);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 80u);
    ASSERT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 80u);
    // A run that starts the halted target starts the timer afresh.
    ASSERT_EQ(s.Run(5), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 5u);
    ASSERT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);

    // On a halted target RovikPreRun clears the timer and the stop job.
    ASSERT_EQ(s.Program(Break(7, 0, 0x1020)), ROVIKSIM_OK);
    ASSERT_EQ(s.Run(1000), ROVIKSIM_STATE_HALTED);
    ASSERT_EQ(s.StopJob(), 7);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 5u);
    EXPECT_EQ(RovikPreRun(s.system(), &text), ROVIKSIM_OK);
    EXPECT_EQ(s.StopJob(), 0);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 0u);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_RUN_STATE), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x1020);
}

TEST_F(SimRun, CyclesEndingInsideATwoCycleInstructionLeaveItHalfRun) {
    const Session& s = session_;
    // Three one-cycle instructions, then the first cycle of the two-cycle one at 0x100C.
    ASSERT_EQ(s.Run(4), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x100C);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 4u);
    // A halt there keeps it half run: the instruction counter has not counted it.
    ASSERT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x100C);
    EXPECT_EQ(s.Counter(ROVIKSIM_COUNTER_CYCLES), 4u);
    EXPECT_EQ(s.Counter(ROVIKSIM_COUNTER_INSTRUCTIONS), 3u);

    // The next run finishes it first; a break at an instruction already begun is not met.
    ASSERT_EQ(s.Program(Break(5, 0, 0x100C)), ROVIKSIM_OK);
    EXPECT_EQ(s.Run(1), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x1010);
    EXPECT_EQ(s.Hits(0), 0);
    ASSERT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.Counter(ROVIKSIM_COUNTER_CYCLES), 5u);
    EXPECT_EQ(s.Counter(ROVIKSIM_COUNTER_INSTRUCTIONS), 4u);
}

TEST_F(SimRun, ACounterJobMatchedInsideAnInstructionStopsTheTargetAtItsEnd) {
    const Session& s = session_;
    ASSERT_EQ(s.Program(Count(3, ROVIKSIM_COUNTER_CYCLES, 4)), ROVIKSIM_OK);
    // The fourth cycle is the first of 0x100C: the job matches there, the stop waits.
    ASSERT_EQ(s.Run(4), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.Hits(ROVIKSIM_COUNTER_UNIT(ROVIKSIM_COUNTER_CYCLES)), 1);
    EXPECT_EQ(s.StopJob(), 0);
    EXPECT_EQ(s.Run(1000), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.StopJob(), 3);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x1010);
    EXPECT_EQ(s.Timer(ROVIKSIM_TIMER_RUN), 5u);
}

TEST_F(SimRun, AHaltDropsAStopStillToCome) {
    const Session& s = session_;
    // A counter job's, matched in the first cycle of 0x100C and due at its end.
    ASSERT_EQ(s.Program(Count(3, ROVIKSIM_COUNTER_CYCLES, 4)), ROVIKSIM_OK);
    ASSERT_EQ(s.Run(4), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.StopJob(), 0);
    EXPECT_EQ(s.Run(1), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x1010);
    ASSERT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
    char* text = nullptr;
    ASSERT_EQ(ReleaseRovik(s.system(), ROVIKSIM_ALL_UNITS, false, &text), ROVIKSIM_OK);

    // A watch's: the access falls in 0x1010, the stop is due at the end of 0x1014.
    ASSERT_EQ(s.Program({9, ROVIKSIM_JOB_WATCH, 2, 0x8000, 0}, ROVIKSIM_ACCESS_WRITE), ROVIKSIM_OK);
    ASSERT_EQ(s.Access(0x8000, ROVIKSIM_ACCESS_WRITE, 0), ROVIKSIM_OK);
    ASSERT_EQ(s.Run(1), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.Hits(2), 1);
    EXPECT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.Run(2), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.StopJob(), 0);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x101C);
}

TEST_F(SimRun, HaltOfAHaltedTargetChangesNothing) {
    const Session& s = session_;
    EXPECT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.StopJob(), 0);
    ASSERT_EQ(s.Program(Break(7, 0, 0x1040)), ROVIKSIM_OK);
    ASSERT_EQ(s.Run(1000), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.StopJob(), 7);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x1040);
    EXPECT_EQ(s.Clock(), 20u);
}

TEST_F(SimRun, ResetStartsACounterJobsCountAfreshAndKeepsTheMatches) {
    const Session& s = session_;
    ASSERT_EQ(s.Program(Count(3, ROVIKSIM_COUNTER_INSTRUCTIONS, 10)), ROVIKSIM_OK);
    ASSERT_EQ(s.Detect(Break(4, 1, 0x1004)), ROVIKSIM_OK);
    // Eight cycles: seven instructions counted, the break at 0x1004 met once.
    ASSERT_EQ(s.Run(8), ROVIKSIM_STATE_RUNNING);
    EXPECT_EQ(s.Reset(), ROVIKSIM_OK);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_RUN_STATE), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.Hits(1), 1);
    // Ten instructions from the reset address, not the three the job had left.
    EXPECT_EQ(s.Run(1000), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(s.StopJob(), 3);
    EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x1028);
    EXPECT_EQ(s.Counter(ROVIKSIM_COUNTER_CYCLES), 12u);
    EXPECT_EQ(s.Hits(1), 2);
}

// ---- when a match counts -----------------------------------------------------------------

struct Match {
    const char* name;
    std::function<void(const Session&)> steps; // programs jobs and runs the target
    int unit;
    int hits; // the unit's match count afterwards
};

std::ostream& operator<<(std::ostream& out, const Match& c) {
    return out << c.name;
}

// A detect-mode break on comparator 1, which counts its matches and lets the target run.
void DetectBreak(const Session& s, unsigned address) {
    ASSERT_EQ(s.Detect(Break(4, 1, address)), ROVIKSIM_OK);
}

void DetectBreakTwiceMet(const Session& s) {
    DetectBreak(s, 0x1000);
    // Two loops and a cycle: the pass at the start is not counted, the two after it are.
    ASSERT_EQ(s.Run(161), ROVIKSIM_STATE_RUNNING);
    ASSERT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
}

const Match kMatches[] = {
    {"BreakPassedWhereTheFirstRunStarts",
     [](const Session& s) {
         DetectBreak(s, 0x1000);
         ASSERT_EQ(s.Run(81), ROVIKSIM_STATE_RUNNING);
     },
     1, 1},
    {"BreakPassedWhereARunAfterAResetStarts",
     [](const Session& s) {
         ASSERT_EQ(s.Run(30), ROVIKSIM_STATE_RUNNING);
         ASSERT_EQ(s.Reset(), ROVIKSIM_OK);
         DetectBreak(s, 0x1000);
         ASSERT_EQ(s.Run(81), ROVIKSIM_STATE_RUNNING);
     },
     1, 1},
    {"BreakPassedWhereARunAfterTheHostsHaltStarts",
     [](const Session& s) {
         // Twenty cycles end at the boundary before 0x1040.
         ASSERT_EQ(s.Run(20), ROVIKSIM_STATE_RUNNING);
         ASSERT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
         DetectBreak(s, 0x1040);
         ASSERT_EQ(s.Run(1), ROVIKSIM_STATE_RUNNING);
     },
     1, 0},
    {"BreakPassedWhereTheRunAfterItsStopStarts",
     [](const Session& s) {
         ASSERT_EQ(s.Program(Break(7, 0, 0x1040)), ROVIKSIM_OK);
         ASSERT_EQ(s.Run(1000), ROVIKSIM_STATE_HALTED);
         ASSERT_EQ(s.Run(1), ROVIKSIM_STATE_RUNNING);
     },
     0, 1},
    {"BreakMetWhereARunContinuesARunningTarget",
     [](const Session& s) {
         ASSERT_EQ(s.Run(20), ROVIKSIM_STATE_RUNNING);
         DetectBreak(s, 0x1040);
         ASSERT_EQ(s.Run(1), ROVIKSIM_STATE_RUNNING);
     },
     1, 1},
    {"DisabledBreak",
     [](const Session& s) {
         DetectBreak(s, 0x1000);
         char* text = nullptr;
         ASSERT_EQ(DisableAllRovik(s.system(), &text), ROVIKSIM_OK);
         ASSERT_EQ(s.Run(161), ROVIKSIM_STATE_RUNNING);
     },
     1, 0},
    {"DisabledCounterJobHoldsItsCount",
     [](const Session& s) {
         ASSERT_EQ(s.Detect(Count(4, ROVIKSIM_COUNTER_CYCLES, 10)), ROVIKSIM_OK);
         ASSERT_EQ(s.Run(5), ROVIKSIM_STATE_RUNNING);
         char* text = nullptr;
         ASSERT_EQ(DisableAllRovik(s.system(), &text), ROVIKSIM_OK);
         ASSERT_EQ(s.Run(103), ROVIKSIM_STATE_RUNNING);
         ASSERT_EQ(EnableAllRovik(s.system(), &text), ROVIKSIM_OK);
         // Five counted before, five after: the tenth cycle counted is the match.
         ASSERT_EQ(s.Run(4), ROVIKSIM_STATE_RUNNING);
         EXPECT_EQ(s.Hits(ROVIKSIM_COUNTER_UNIT(ROVIKSIM_COUNTER_CYCLES)), 0);
         ASSERT_EQ(s.Run(1), ROVIKSIM_STATE_RUNNING);
     },
     ROVIKSIM_COUNTER_UNIT(ROVIKSIM_COUNTER_CYCLES), 1},
    {"CounterJobMatchesAgainAtEveryCount",
     [](const Session& s) {
         ASSERT_EQ(s.Detect(Count(4, ROVIKSIM_COUNTER_INSTRUCTIONS, 10)), ROVIKSIM_OK);
         // One loop: 64 instructions.
         ASSERT_EQ(s.Run(80), ROVIKSIM_STATE_RUNNING);
     },
     ROVIKSIM_COUNTER_UNIT(ROVIKSIM_COUNTER_INSTRUCTIONS), 6},
    {"HaltingCounterJobAfterItsFirstMatch",
     [](const Session& s) {
         ASSERT_EQ(s.Program(Count(3, ROVIKSIM_COUNTER_INSTRUCTIONS, 10)), ROVIKSIM_OK);
         ASSERT_EQ(s.Run(1000), ROVIKSIM_STATE_HALTED);
         ASSERT_EQ(s.Run(1000), ROVIKSIM_STATE_HALTED);
         EXPECT_EQ(s.StopJob(), 3);
         EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), 0x1050);
     },
     ROVIKSIM_COUNTER_UNIT(ROVIKSIM_COUNTER_INSTRUCTIONS), 2},
    {"CounterWithoutAJob", [](const Session& s) { ASSERT_EQ(s.Run(161), ROVIKSIM_STATE_RUNNING); },
     ROVIKSIM_COUNTER_UNIT(ROVIKSIM_COUNTER_CYCLES), 0},
    {"ComparatorWithoutAJob",
     [](const Session& s) { ASSERT_EQ(s.Run(161), ROVIKSIM_STATE_RUNNING); }, 0, 0},
    {"DisabledUnitKeepsItsMatches",
     [](const Session& s) {
         DetectBreakTwiceMet(s);
         char* text = nullptr;
         ASSERT_EQ(DisableRovik(s.system(), nullptr, 1, false, &text), ROVIKSIM_OK);
     },
     1, 2},
    {"ReleasedUnitForgetsItsMatches",
     [](const Session& s) {
         DetectBreakTwiceMet(s);
         char* text = nullptr;
         ASSERT_EQ(ReleaseRovik(s.system(), 1, false, &text), ROVIKSIM_OK);
     },
     1, 0},
    {"UnitFreedByDisableForgetsItsMatches",
     [](const Session& s) {
         DetectBreakTwiceMet(s);
         char* text = nullptr;
         ASSERT_EQ(DisableRovik(s.system(), nullptr, 1, true, &text), ROVIKSIM_OK);
     },
     1, 0},
};

using SimMatch = sim_test::SessionFixture<::testing::TestWithParam<Match>>;

TEST_P(SimMatch, StepsLeaveTheMatchCount) {
    const Match& c = GetParam();
    c.steps(session_);
    EXPECT_EQ(session_.Hits(c.unit), c.hits);
}

INSTANTIATE_TEST_SUITE_P(Table, SimMatch, ::testing::ValuesIn(kMatches),
                         [](const testing::TestParamInfo<Match>& param) {
                             return std::string(param.param.name);
                         });

// ---- when an access falls ------------------------------------------------------------------

struct AccessTiming {
    const char* name;
    std::function<void(const Session&)> steps; // the access and what comes before the run
    int state;                                 // after a run of 1000 cycles
    int pc;                                    // once halted
    unsigned long long cycles;
    unsigned long long accesses;
};

std::ostream& operator<<(std::ostream& out, const AccessTiming& c) {
    return out << c.name;
}

constexpr unsigned kWatched = 0x8000;

const AccessTiming kAccessTimings[] = {
    // The access falls in the first cycle (0x1000); the target stops at the end of the
    // instruction after it.
    {"NoCyclesAfter",
     [](const Session& s) { ASSERT_EQ(s.Access(kWatched, ROVIKSIM_ACCESS_WRITE, 0), 0); },
     ROVIKSIM_STATE_HALTED, 0x1008, 2, 1},
    // In the sixth cycle (0x1010).
    {"MadeWhileHalted",
     [](const Session& s) { ASSERT_EQ(s.Access(kWatched, ROVIKSIM_ACCESS_WRITE, 5), 0); },
     ROVIKSIM_STATE_HALTED, 0x1018, 7, 1},
    // The cycles are counted across runs and halts: still the sixth cycle run.
    {"CountedAcrossAHalt",
     [](const Session& s) {
         ASSERT_EQ(s.Access(kWatched, ROVIKSIM_ACCESS_WRITE, 5), 0);
         ASSERT_EQ(s.Run(3), ROVIKSIM_STATE_RUNNING);
         ASSERT_EQ(s.Halt(), ROVIKSIM_STATE_HALTED);
     },
     ROVIKSIM_STATE_HALTED, 0x1018, 7, 1},
    // Made after ten cycles of a running target, three cycles later: the fourteenth cycle,
    // the first of the two-cycle 0x102C, whose end is the first of the two boundaries.
    {"MadeWhileRunning",
     [](const Session& s) {
         ASSERT_EQ(s.Run(10), ROVIKSIM_STATE_RUNNING);
         ASSERT_EQ(s.Access(kWatched, ROVIKSIM_ACCESS_WRITE, 3), 0);
     },
     ROVIKSIM_STATE_HALTED, 0x1034, 16, 1},
    // A reset drops the pending access: a thousand cycles end at 0x1080 with none.
    {"DroppedByAReset",
     [](const Session& s) {
         ASSERT_EQ(s.Access(kWatched, ROVIKSIM_ACCESS_WRITE, 0), 0);
         ASSERT_EQ(s.Reset(), ROVIKSIM_OK);
     },
     ROVIKSIM_STATE_RUNNING, 0x1080, 1000, 0},
};

using SimAccessTiming = sim_test::SessionFixture<::testing::TestWithParam<AccessTiming>>;

TEST_P(SimAccessTiming, FallsAfterTheCyclesOfRunningAndStopsTwoBoundariesLater) {
    const AccessTiming& c = GetParam();
    ASSERT_EQ(session_.Program({9, ROVIKSIM_JOB_WATCH, 2, kWatched, 0}, ROVIKSIM_ACCESS_WRITE),
              ROVIKSIM_OK);
    c.steps(session_);
    EXPECT_EQ(session_.Run(1000), c.state);
    ASSERT_EQ(session_.Halt(), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(session_.StopJob(), c.accesses != 0 ? 9 : 0);
    EXPECT_EQ(session_.State(ROVIKSIM_SELECT_PC), c.pc);
    EXPECT_EQ(session_.Counter(ROVIKSIM_COUNTER_CYCLES), c.cycles);
    EXPECT_EQ(session_.Counter(ROVIKSIM_COUNTER_ACCESSES), c.accesses);
}

INSTANTIATE_TEST_SUITE_P(Table, SimAccessTiming, ::testing::ValuesIn(kAccessTimings),
                         [](const testing::TestParamInfo<AccessTiming>& param) {
                             return std::string(param.param.name);
                         });

// ---- what can be reached while the target runs -------------------------------------------

struct WhileRunning {
    const char* name;
    std::function<long long(const Session&, char** text)> call;
    long long result;
    int stateAfter; // the run state after the call
};

std::ostream& operator<<(std::ostream& out, const WhileRunning& c) {
    return out << c.name;
}

constexpr int kRunning = ROVIKSIM_STATE_RUNNING;
RovikSimJob sampleBreak = Break(6, 1, 0x10F0);
unsigned long long timerValue = 0;

// Programs the sample break (comparator 1) for the rows that disable or release it.
void ProgramSample(const Session& s) {
    ASSERT_EQ(s.Program(sampleBreak), ROVIKSIM_OK);
}

const WhileRunning kWhileRunning[] = {
    {"ProgramRovik",
     [](const Session& s, char** t) {
         return ProgramRovik(&sampleBreak, s.system(), 0, nullptr, t);
     },
     ROVIKSIM_OK, kRunning},
    {"ProgramRovikInDetectMode",
     [](const Session& s, char** t) {
         return ProgramRovikInDetectMode(&sampleBreak, s.system(), 0, t);
     },
     ROVIKSIM_OK, kRunning},
    {"ProgramRovikInTestMode",
     [](const Session& s, char** t) {
         return ProgramRovikInTestMode(&sampleBreak, s.system(), 0, t);
     },
     ROVIKSIM_OK, kRunning},
    {"DisableRovik",
     [](const Session& s, char** t) {
         ProgramSample(s);
         int number = 0;
         const int result = DisableRovik(s.system(), &number, 1, false, t);
         EXPECT_EQ(number, sampleBreak.job);
         return result;
     },
     ROVIKSIM_OK, kRunning},
    {"EnableAllRovik", [](const Session& s, char** t) { return EnableAllRovik(s.system(), t); },
     ROVIKSIM_OK, kRunning},
    {"DisableAllRovik", [](const Session& s, char** t) { return DisableAllRovik(s.system(), t); },
     ROVIKSIM_OK, kRunning},
    {"ReleaseRovik",
     [](const Session& s, char** t) {
         ProgramSample(s);
         return ReleaseRovik(s.system(), 1, true, t);
     },
     ROVIKSIM_OK, kRunning},
    {"ReadTimerValue",
     [](const Session& s, char** t) {
         const int result = ReadTimerValue(s.system(), ROVIKSIM_TIMER_RUN, 0, &timerValue, t);
         EXPECT_EQ(timerValue, 10u);
         return result;
     },
     ROVIKSIM_OK, kRunning},
    {"GetCurrentState",
     [](const Session& s, char** t) { return GetCurrentState(s.system(), ROVIKSIM_SELECT_PC, t); },
     0x1020, kRunning},
    {"GetStopCpuJobNumber",
     [](const Session& s, char** t) { return GetStopCpuJobNumber(s.system(), t); }, 0, kRunning},
    {"DSPHaltRefresh", [](const Session& s, char** t) { return DSPHaltRefresh(s.system(), t); },
     ROVIKSIM_STATE_RUNNING, kRunning},
    {"RovikPreRun", [](const Session& s, char** t) { return RovikPreRun(s.system(), t); },
     ROVIKSIM_OK, kRunning},
    {"ReserveEmuPin",
     [](const Session& s, char** t) { return ReserveEmuPin(s.system(), 0, nullptr, t); },
     ROVIKSIM_OK, kRunning},
    {"ReleaseEmuPin",
     [](const Session& s, char** t) {
         EXPECT_EQ(ReserveEmuPin(s.system(), 1, nullptr, t), ROVIKSIM_OK);
         return ReleaseEmuPin(s.system(), 1, t);
     },
     ROVIKSIM_OK, kRunning},
    {"UpdateOnMemoryMapChange",
     [](const Session& s, char** t) { return UpdateOnMemoryMapChange(s.system(), t); }, ROVIKSIM_OK,
     kRunning},
    {"BreakpointSizeIsRequired",
     [](const Session& s, char** t) {
         int size = 0;
         const int result = BreakpointSizeIsRequired(s.system(), &size, t);
         EXPECT_EQ(size, 4);
         return result;
     },
     1, kRunning},
    {"HasPreciseBP",
     [](const Session& s, char** t) {
         return static_cast<long long>(HasPreciseBP(s.system(), false, t));
     },
     1, kRunning},
    {"IsPreciseBP",
     [](const Session& s, char** t) {
         return static_cast<long long>(IsPreciseBP(s.system(), 0, t));
     },
     1, kRunning},
    {"CanAccessWhileRunning",
     [](const Session& s, char** t) {
         return static_cast<long long>(CanAccessWhileRunning(s.system(), t));
     },
     1, kRunning},
    {"CanAccessRegardlessOfExecution",
     [](const Session& s, char** t) {
         return static_cast<long long>(CanAccessRegardlessOfExecution(s.system(), t));
     },
     0, kRunning},
    {"RovikSimAccess",
     [](const Session& s, char**) { return s.Access(0x8000, ROVIKSIM_ACCESS_READ, 0); },
     ROVIKSIM_OK, kRunning},
    {"RovikSimClock", [](const Session& s, char**) { return static_cast<long long>(s.Clock()); },
     10, kRunning},
    // A reset halts the target at the reset address.
    {"ResetSystem",
     [](const Session& s, char** t) {
         const int result = ResetSystem(s.system(), t);
         EXPECT_EQ(s.State(ROVIKSIM_SELECT_PC), static_cast<int>(ROVIKSIM_RESET_ADDRESS));
         return result;
     },
     ROVIKSIM_OK, ROVIKSIM_STATE_HALTED},
};

using SimWhileRunning = sim_test::SessionFixture<::testing::TestWithParam<WhileRunning>>;

TEST_P(SimWhileRunning, AnswersWithoutAFailure) {
    const WhileRunning& c = GetParam();
    ASSERT_EQ(session_.Run(10), ROVIKSIM_STATE_RUNNING);
    char* text = nullptr;
    EXPECT_EQ(c.call(session_, &text), c.result);
    EXPECT_EQ(text, nullptr) << text;
    EXPECT_EQ(session_.State(ROVIKSIM_SELECT_RUN_STATE), c.stateAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, SimWhileRunning, ::testing::ValuesIn(kWhileRunning),
                         [](const testing::TestParamInfo<WhileRunning>& param) {
                             return std::string(param.param.name);
                         });

} // namespace

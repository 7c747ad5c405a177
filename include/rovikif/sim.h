/* The simulator entity module: a RovikIF entity module over a simulated debug unit.
 *
 * This header is the module's own contract: what the opaque arguments of the entry points
 * in rovikif_entity.h mean for the simulator, its numbering of comparators, counters,
 * timers and pins, its state codes and results, and the controls it exports beside the
 * entry points (a host runs the simulated target through them, as a real host runs its
 * target through its own connection). docs/simulator.md explains the model.
 *
 * Results: 0 (ROVIKSIM_OK) for success of an operation, a value (never negative) for a
 * query, a negative ROVIKSIM_E_* code for a failure. The controls that move the target,
 * RovikSim_Run and RovikSim_Halt, answer the run state (ROVIKSIM_STATE_*) instead of 0, and
 * BreakpointSizeIsRequired answers 1.
 *
 * Error texts: every failure stores a text through the error-text out-parameter; the texts
 * are constants of the module. A success stores nothing there: the caller's value stays
 * (RovikIF sets it null before each call it passes on, so through RovikIF a success leaves
 * it null; a host calling the controls sets it null itself). A null out-parameter is
 * accepted: nothing is stored.
 *
 * A request with several faults answers the first one found. The system is checked first
 * (ROVIKSIM_E_NO_SYSTEM), then the arguments in their order (of a job: its number, its
 * kind, its comparator or counter, whether they fit, then a watch's access or a counter
 * job's count), then what the unit's state refuses (ROVIKSIM_E_IN_USE, _NOT_IN_USE,
 * _RUNNING).
 */
#ifndef ROVIKIF_SIM_H
#define ROVIKIF_SIM_H

#include "rovikif/rovikif_entity.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the simulated debug unit ---------------------------------------------------------- */

/* Four hardware comparators. 0 and 1 watch the program address and stop the target
 * precisely, before the watched instruction executes; 2 and 3 watch data accesses and stop
 * it imprecisely, ROVIKSIM_DATA_SKID instruction boundaries after the access: the end of
 * the instruction in which the access falls is the first, the end of the next one the
 * second. */
#define ROVIKSIM_COMPARATORS 4
#define ROVIKSIM_FIRST_DATA_COMPARATOR 2
#define ROVIKSIM_DATA_SKID 2

/* Event counters, advanced while the target runs. */
#define ROVIKSIM_COUNTER_CYCLES 0       /* clock cycles */
#define ROVIKSIM_COUNTER_INSTRUCTIONS 1 /* instructions executed */
#define ROVIKSIM_COUNTER_ACCESSES 2     /* data accesses */
#define ROVIKSIM_COUNTERS 3

/* Timers, advanced while the target runs. The run timer counts from the last run that
 * started the halted target: a run that continues a running target adds to it; RovikPreRun
 * on a halted target and ResetSystem clear it. */
#define ROVIKSIM_TIMER_RUN 0    /* cycles since a run started the halted target */
#define ROVIKSIM_TIMER_SYSTEM 1 /* cycles since reset, divided by ROVIKSIM_TIMER_PRESCALE */
#define ROVIKSIM_TIMERS 2
#define ROVIKSIM_TIMER_PRESCALE 8

/* Register indices of counters and timers (GetCounterRegIndex, GetTimerRegIndex). */
#define ROVIKSIM_COUNTER_REGISTER_BASE 0x40
#define ROVIKSIM_TIMER_REGISTER_BASE 0x50

/* Emulation pins. */
#define ROVIKSIM_EMU_PINS 2

/* The simulated clock: cycles at this rate (ConvertCounterValue turns cycles into
 * nanoseconds with it). */
#define ROVIKSIM_CLOCK_HZ 100000000

/* The simulated program: 4-byte instructions from ROVIKSIM_RESET_ADDRESS, a loop of
 * ROVIKSIM_LOOP_INSTRUCTIONS instructions. Every fourth instruction (address % 16 == 12)
 * takes two cycles, the others one. */
#define ROVIKSIM_RESET_ADDRESS 0x1000u
#define ROVIKSIM_LOOP_INSTRUCTIONS 64

/* ---- results and state codes ------------------------------------------------------------ */

#define ROVIKSIM_OK 0
#define ROVIKSIM_E_NO_SYSTEM (-1)  /* the module never created this system */
#define ROVIKSIM_E_RANGE (-2)      /* an index or value out of range */
#define ROVIKSIM_E_NULL (-3)       /* a null pointer where a structure is needed */
#define ROVIKSIM_E_IN_USE (-4)     /* the comparator, counter or pin is taken */
#define ROVIKSIM_E_NOT_IN_USE (-5) /* the comparator or pin is not taken */
#define ROVIKSIM_E_RUNNING (-6)    /* the unit cannot do this while the target runs */
#define ROVIKSIM_E_BAD_JOB (-7)    /* the job does not fit the comparator or counter */
#define ROVIKSIM_E_NO_MEMORY (-8)  /* the module could not keep another system */

/* Run states (GetCurrentState with ROVIKSIM_SELECT_RUN_STATE, DSPHaltRefresh). */
#define ROVIKSIM_STATE_HALTED 1
#define ROVIKSIM_STATE_RUNNING 2

/* Units of the debug unit: the comparators are units 0-3, the job of counter c is unit
 * ROVIKSIM_COUNTER_UNIT(c) (4-6). */
#define ROVIKSIM_COUNTER_UNIT(counter) (ROVIKSIM_COMPARATORS + (counter))
#define ROVIKSIM_UNITS (ROVIKSIM_COMPARATORS + ROVIKSIM_COUNTERS)

/* Selectors of GetCurrentState. */
#define ROVIKSIM_SELECT_RUN_STATE 0   /* ROVIKSIM_STATE_* */
#define ROVIKSIM_SELECT_PC 1          /* the address of the instruction in progress */
#define ROVIKSIM_SELECT_PROGRAMMED 2  /* bit u set: unit u holds a job */
#define ROVIKSIM_SELECT_ENABLED 3     /* bit u set: unit u holds a job and is enabled */
#define ROVIKSIM_SELECT_PINS 4        /* bit i set: emulation pin i is reserved */
#define ROVIKSIM_SELECT_MAP_UPDATES 5 /* UpdateMemoryMap calls since creation */
#define ROVIKSIM_SELECT_HITS 0x10     /* + u: matches of unit u's job since it was programmed */
/* A unit without a job answers 0 matches: freeing a unit forgets its count; disabling it and
 * ResetSystem keep it. The two counts are kept in 64 bits and answered saturated: from
 * 2147483647 on they answer 2147483647, never a negative number. */

/* ---- jobs: what ProgramRovik and its detect and test modes take -------------------------- */

/* Kinds of job. */
#define ROVIKSIM_JOB_BREAK 1 /* comparator 0-1 matches the instruction at address */
#define ROVIKSIM_JOB_WATCH 2 /* comparator 2-3 matches a data access to address */
#define ROVIKSIM_JOB_COUNT 3 /* counter `index` matches when it has counted `count` more */

/* Accesses a watch matches (the mode argument of the ProgramRovik entry points; ignored for
 * the other kinds). */
#define ROVIKSIM_ACCESS_READ 1
#define ROVIKSIM_ACCESS_WRITE 2
#define ROVIKSIM_ACCESS_ANY 3

/* `index` value that lets the simulator choose a free comparator. */
#define ROVIKSIM_ANY_COMPARATOR (-1)
/* `unit` value of ReleaseRovik: every unit. */
#define ROVIKSIM_ALL_UNITS (-1)

/* A job for the debug unit. `job` is the host's number for it, answered by
 * GetStopCpuJobNumber when this job stopped the target; it must be positive.
 *
 * When a job matches (each match counts, see ROVIKSIM_SELECT_HITS, whether the job halts
 * the target or is in detect mode): a break when the target is about to execute the watched
 * instruction, a watch at the access, a counter job each time its counter has counted
 * `count` events since the job was programmed, since its last match or since ResetSystem.
 * A disabled job never matches, and a disabled counter job's count does not advance until
 * it is enabled again. A unit without a job never matches.
 * A run that starts a halted target passes a break at the instruction it starts at,
 * whatever left the target halted (a job, RovikSim_Halt, creation or ResetSystem): that
 * instruction is not matched. A run that continues a running target is not a start: a break
 * at the instruction it goes on from matches. */
typedef struct RovikSimJob {
    int job;
    int kind;         /* ROVIKSIM_JOB_* */
    int index;        /* comparator (or ROVIKSIM_ANY_COMPARATOR) or counter */
    unsigned address; /* BREAK, WATCH: the address matched (after GetDPMask's mask) */
    unsigned count;   /* COUNT: events until the match, at least 1 */
} RovikSimJob;

/* The entry points in the simulator's terms (argument names of rovikif_entity.h):
 *
 * CreateSystem(id, hostData1, hostData2): creates the unit for the system, halted at the
 *   reset address; hostData1 and hostData2 are not used. A second creation answers 0 and
 *   keeps the state.
 * ReleaseSystem(id): forgets the system.
 * ProgramRovik(unit = const RovikSimJob*, id, mode = ROVIKSIM_ACCESS_*, data = int* or null):
 *   programs and enables the job so that its match halts the target; the unit that took it
 *   is stored through data. Fails for a comparator or counter that holds a job already.
 * ProgramRovikInDetectMode(unit, id, mode): the same, but a match is only counted (see
 *   ROVIKSIM_SELECT_HITS) and the target runs on.
 * ProgramRovikInTestMode(unit, id, mode): answers what ProgramRovik would, changing nothing.
 * DisableRovik(id, unit = int* or null, index, flag): disables unit `index` (fails for a
 *   unit without a job); its job number is stored through unit; flag true also frees the
 *   unit.
 * EnableAllRovik(id), DisableAllRovik(id): enable or disable every unit that holds a job.
 * ReleaseRovikForRestart(id, unit, restart), ReleaseRovik(id, unit): frees unit `unit`
 *   (fails for a unit without a job), or every unit for ROVIKSIM_ALL_UNITS (succeeds also
 *   when no unit holds one); restart true also clears the stop job, and nothing else: the
 *   run timer stays.
 * ReadCounterValue(id, counter, part, value = unsigned long long*), ReadTimerValue(id, timer,
 *   part, value): part 0 the whole value, 1 its low 32 bits, 2 its high 32 bits. Counters
 *   cannot be read while the target runs; timers can.
 * ConvertCounterValue(counter, value = const unsigned long long*): the count in the
 *   counter's unit: nanoseconds for the cycle counter, events for the others. A result above
 *   2147483647 answers 2147483647: 214748364 cycles convert exactly (2147483640 ns),
 *   214748365 and more saturate; other counts convert exactly up to 2147483647.
 * GetCounterRegIndex(counter), GetTimerRegIndex(timer): the register index.
 * CreateMacro(macro = RovikSimJob*, kind = ROVIKSIM_JOB_*, data = const unsigned* or null):
 *   fills a job of that kind, job number 1, for any comparator (counter 0 for COUNT), with
 *   the address or count *data (0 when data is null).
 * GetDPMask(unit = const RovikSimJob* or null, index, mask = unsigned*, data = unsigned* or
 *   null): the address mask of comparator `index`; when unit and data are given, the job's
 *   address under that mask through data.
 * GetCurrentState(id, selector): the value of a ROVIKSIM_SELECT_* selector; a count (map
 *   updates, matches) past 2147483647 answers 2147483647.
 * GetStopCpuJobNumber(id): the job number of the job that stopped the target, 0 when none did
 *   (and while the target runs).
 * DSPHaltRefresh(id): the run state.
 * RovikPreRun(id): clears the stop job; on a halted target also the run timer (a running
 *   target's run goes on, and its timer with it).
 * HasPreciseHWBP(id, flag): whether the comparators stop precisely: the program-address
 *   ones (flag false) do, the data ones (flag true) do not.
 * IsPreciseHWBP(id, comparator): whether that comparator stops precisely.
 * BreakpointSizeIsRequired(id, sizeRequired): answers 1 and stores the number of bytes a
 *   comparator compares (4).
 * CanAccessWhileRunning(id): true: every operation but ReadCounterValue can be made while
 *   the target runs (the controls included; ResetSystem halts it);
 *   CanAccessRegardlessOfExecution(id): false (counters need the target halted).
 * ReserveEmuPin(id, pin, owner), ReleaseEmuPin(id, pin): take and give back pin 0 or 1; the
 *   owner is the host's opaque value.
 * ResetSystem(id): the target back at the reset address, halted (also a running one),
 *   counters and timers cleared, stop job 0, no access pending, no stop to come, and every
 *   counter job's count started afresh (its next match after `count` events from the reset);
 *   jobs, enables, match counts and pins stay.
 * UpdateMemoryMap(id): counts the update.
 */

/* ---- controls of the simulated target --------------------------------------------------- */

/* The module exports these beside its entry points; a host looks them up by name in the
 * module file it gave RovikIF (loading it again yields the same instance).
 *
 * "RovikSim_Run": runs the target for at most `cycles` cycles, or until a job halts it.
 *   Answers the run state afterwards: ROVIKSIM_STATE_HALTED when a job stopped it
 *   (GetStopCpuJobNumber names the job), ROVIKSIM_STATE_RUNNING when the cycles ran out (the
 *   target keeps running; run again to go on). A run on a halted target starts it: the stop
 *   job and the run timer are cleared. A run on a running target continues it: the run
 *   timer goes on. With 0 cycles a halted target is started and no cycle runs; a running
 *   one is left as it is. Cycles that end inside a two-cycle instruction leave it half run
 *   (ROVIKSIM_SELECT_PC names it, the instruction counter has not counted it): the next run
 *   finishes it first, and a counter job that matched in it stops the target at its end.
 * "RovikSim_Halt": halts a running target, as the host's own connection would (stop job 0),
 *   also inside a two-cycle instruction (the next run finishes it); a stop still to come (a
 *   watch's, or a counter job's at the end of its instruction) is dropped. A halted target
 *   stays as it is, its stop job kept. Answers the run state: ROVIKSIM_STATE_HALTED.
 * "RovikSim_Access": makes the target access `address` (ROVIKSIM_ACCESS_READ or _WRITE) in
 *   the cycle after the next `afterCycles` cycles it runs, counted from the call across runs
 *   and halts (0: the next cycle it runs). One access can be pending at a time; ResetSystem
 *   drops it.
 * "RovikSim_Clock": the simulated clock, cycles run since the system was created. */
typedef int (*RovikSim_Run_fn)(int systemId, unsigned long long cycles, char** errorText);
typedef int (*RovikSim_Halt_fn)(int systemId, char** errorText);
typedef int (*RovikSim_Access_fn)(int systemId, unsigned address, int access, unsigned afterCycles,
                                  char** errorText);
typedef int (*RovikSim_Clock_fn)(int systemId, unsigned long long* cycles, char** errorText);

#ifdef __cplusplus
}
#endif

#endif /* ROVIKIF_SIM_H */

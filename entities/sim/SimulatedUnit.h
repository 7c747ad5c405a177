// The simulated debug unit of one target system, and the target it watches: a loop of
// instructions run cycle by cycle, comparators and counter jobs that match on it, event
// counters, timers and emulation pins. Every operation answers a simulator result code;
// a failure also names its text through `error` (a constant that stays valid).
#pragma once

#include "rovikif/sim.h"

#include <cstdint>

namespace rovik_sim {

// The address bits a comparator compares.
unsigned ComparatorMask(int comparator);

// What Program does with a job.
enum class ProgramMode {
    kHalt,     // programs it to stop the target on its match
    kDetect,   // programs it to count its matches only
    kTestOnly, // checks that it can be programmed, and programs nothing
};

class SimulatedUnit {
  public:
    SimulatedUnit();

    // Programs the job or only checks it, as the mode says. The unit that takes it goes to
    // *unitTaken when that is not null.
    int Program(const RovikSimJob* job, int access, ProgramMode mode, int* unitTaken,
                const char*& error);
    int Disable(int unit, bool release, int* jobNumber, const char*& error);
    int EnableAll();
    int DisableAll();
    int Release(int unit, bool restart, const char*& error);

    int ReadCounter(int counter, int part, unsigned long long* value, const char*& error) const;
    int ReadTimer(int timer, int part, unsigned long long* value, const char*& error) const;
    int State(int selector, const char*& error) const;
    int StopJob() const { return stopJob_; }
    int RunState() const { return running_ ? ROVIKSIM_STATE_RUNNING : ROVIKSIM_STATE_HALTED; }
    int PreRun();
    int Reset();
    int UpdateMemoryMap();

    int ReservePin(int pin, const char*& error);
    int ReleasePin(int pin, const char*& error);

    // The controls of the simulated target.
    int Run(unsigned long long cycles);
    int Halt();
    int ScheduleAccess(unsigned address, int access, unsigned afterCycles, const char*& error);
    unsigned long long Clock() const { return clock_; }

  private:
    // The test variant of the module (tests/sim) presets the unit's counts through this
    // class; the shipped module has no definition of it.
    friend class UnitPresets;

    struct Job {
        bool programmed = false;
        bool enabled = false;
        bool halts = false;
        int number = 0;
        unsigned address = 0;
        int access = 0;
        unsigned count = 0;
        unsigned progress = 0;
        unsigned long long hits = 0; // answered saturated at INT_MAX
    };

    int ChooseUnit(const RovikSimJob& job, int access, int& unit, const char*& error) const;
    int MatchComparators(int first, int end, unsigned address, int access);
    void Match(int unit);
    void CountEvent(int counter);
    void StepCycle();
    void CompleteInstruction();
    void Stop(int jobNumber);

    Job units_[ROVIKSIM_UNITS];
    unsigned long long counters_[ROVIKSIM_COUNTERS] = {};
    unsigned long long runCycles_ = 0;
    unsigned long long cyclesSinceReset_ = 0;
    unsigned long long clock_ = 0;
    unsigned pc_ = ROVIKSIM_RESET_ADDRESS;
    int cycleInInstruction_ = 0;
    bool running_ = false;
    bool resumed_ = false; // the first instruction of a run passes a break at its address
    int stopJob_ = 0;
    int pendingStopJob_ = 0;   // stops the target when the instruction completes
    int skidInstructions_ = 0; // instructions left before a watch's stop
    int skidJob_ = 0;
    bool accessPending_ = false;
    unsigned accessAddress_ = 0;
    int accessKind_ = 0;
    unsigned accessAfter_ = 0;
    bool pins_[ROVIKSIM_EMU_PINS] = {};
    unsigned long long mapUpdates_ = 0; // answered saturated at INT_MAX
};

} // namespace rovik_sim

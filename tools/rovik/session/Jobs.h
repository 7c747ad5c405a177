// What a session programmed on the debug units of its systems, for the jobs listing: the
// simulator's state answers which units hold a job and their hits, not the jobs themselves,
// so the session keeps each job as the calls that programmed, disabled, enabled and released
// it answered.
#pragma once

#include "rovikif/sim.h"

#include <map>

namespace rovik {

class JobBook {
  public:
    struct Job {
        RovikSimJob job;
        int access; // the accesses a watch matches (ROVIKSIM_ACCESS_*)
        bool halts; // ProgramRovik; false for ProgramRovikInDetectMode
        bool enabled;
    };
    using Units = std::map<int, Job>; // by unit

    // The unit that ProgramRovikInDetectMode gives the job, as the simulator chooses it
    // (the first free comparator of the kind for any comparator); -1 when there is none.
    int UnitFor(int system, const RovikSimJob& job) const;

    // After the call answered success.
    void Programmed(int system, int unit, const RovikSimJob& job, int access, bool halts);
    void Disabled(int system, int unit, bool freed);
    void EnabledAll(int system);
    void DisabledAll(int system);
    void Released(int system, int unit); // ROVIKSIM_ALL_UNITS: every unit
    // The system was released: the module forgets its units.
    void Forget(int system) { systems_.erase(system); }

    const Units& Of(int system) const;

  private:
    std::map<int, Units> systems_;
};

} // namespace rovik

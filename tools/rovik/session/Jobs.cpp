// The jobs a session programmed, unit by unit, kept as the simulator keeps them.
#include "session/Jobs.h"

namespace rovik {

// A counting job's index is a counter, which the macro turns into its unit. A comparator named
// outright is returned as it stands, even when the book already has a job there.
int JobBook::UnitFor(int system, const RovikSimJob& job) const {
    if (job.kind == ROVIKSIM_JOB_COUNT)
        return ROVIKSIM_COUNTER_UNIT(job.index);
    if (job.index != ROVIKSIM_ANY_COMPARATOR)
        return job.index;
    const bool watch = job.kind == ROVIKSIM_JOB_WATCH;
    const Units& units = Of(system);
    // Watches search from ROVIKSIM_FIRST_DATA_COMPARATOR up to ROVIKSIM_COMPARATORS, breaks from 0
    // up to the first data comparator. The lowest unit without an entry wins; a job disabled but
    // not freed keeps its entry and so still occupies its unit.
    for (int unit = watch ? ROVIKSIM_FIRST_DATA_COMPARATOR : 0;
         unit < (watch ? ROVIKSIM_COMPARATORS : ROVIKSIM_FIRST_DATA_COMPARATOR); ++unit) {
        if (units.count(unit) == 0)
            return unit;
    }
    return -1;
}

void JobBook::Programmed(int system, int unit, const RovikSimJob& job, int access, bool halts) {
    systems_[system][unit] = {job, access, halts, true};
}

void JobBook::Disabled(int system, int unit, bool freed) {
    Units& units = systems_[system];
    // The count check comes before the indexing because operator[] would insert an empty job for
    // an unprogrammed unit, and UnitFor would then take that unit for occupied.
    if (freed)
        units.erase(unit);
    else if (units.count(unit) != 0)
        units[unit].enabled = false;
}

void JobBook::EnabledAll(int system) {
    for (auto& unit : systems_[system])
        unit.second.enabled = true;
}

void JobBook::DisabledAll(int system) {
    for (auto& unit : systems_[system])
        unit.second.enabled = false;
}

void JobBook::Released(int system, int unit) {
    if (unit == ROVIKSIM_ALL_UNITS)
        systems_.erase(system);
    else
        systems_[system].erase(unit);
}

// A system without an entry gets the shared empty map, so a lookup never adds one. The static
// object keeps the returned reference valid after the call.
const JobBook::Units& JobBook::Of(int system) const {
    static const Units kNone;
    const auto found = systems_.find(system);
    return found == systems_.end() ? kNone : found->second;
}

} // namespace rovik

// The script's names for the simulator's values, from the constants of sim.h.
#include "script/SimulatorNames.h"

#include "rovikif/sim.h"

#include <string>

namespace rovik {

namespace {

SimulatorNames MakeNames() {
    SimulatorNames names;
    names.counters = {{"cycles", ROVIKSIM_COUNTER_CYCLES},
                      {"instructions", ROVIKSIM_COUNTER_INSTRUCTIONS},
                      {"accesses", ROVIKSIM_COUNTER_ACCESSES}};
    names.timers = {{"run", ROVIKSIM_TIMER_RUN}, {"system", ROVIKSIM_TIMER_SYSTEM}};
    // sim.h names the parts in words alone: 0 the whole value, 1 its low 32 bits, 2 its high.
    names.parts = {{"whole", 0}, {"low", 1}, {"high", 2}};
    names.kinds = {{"break", ROVIKSIM_JOB_BREAK},
                   {"watch", ROVIKSIM_JOB_WATCH},
                   {"count", ROVIKSIM_JOB_COUNT}};
    names.accesses = {{"read", ROVIKSIM_ACCESS_READ}, {"write", ROVIKSIM_ACCESS_WRITE}};
    names.watchAccesses = names.accesses;
    names.watchAccesses.push_back({"any", ROVIKSIM_ACCESS_ANY});
    names.comparators = {{"any", ROVIKSIM_ANY_COMPARATOR}};
    names.units = {{"all", ROVIKSIM_ALL_UNITS}};
    names.selectors = {{"run-state", ROVIKSIM_SELECT_RUN_STATE},
                       {"pc", ROVIKSIM_SELECT_PC},
                       {"programmed", ROVIKSIM_SELECT_PROGRAMMED},
                       {"enabled", ROVIKSIM_SELECT_ENABLED},
                       {"pins", ROVIKSIM_SELECT_PINS},
                       {"map-updates", ROVIKSIM_SELECT_MAP_UPDATES}};
    // hitsU: the matches of unit U's job.
    for (int unit = 0; unit < ROVIKSIM_UNITS; ++unit)
        names.selectors.push_back({"hits" + std::to_string(unit), ROVIKSIM_SELECT_HITS + unit});
    return names;
}

} // namespace

const SimulatorNames& SimulatorValueNames() {
    static const SimulatorNames names = MakeNames();
    return names;
}

} // namespace rovik

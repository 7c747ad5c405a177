// The script's names for the simulator's values, from the constants of sim.h.
#include "script/SimulatorNames.h"

#include "rovikif/sim.h"

#include <string>

namespace rovik {

const std::vector<NamedValue>& CounterNames() {
    static const std::vector<NamedValue> names = {
        {"cycles", ROVIKSIM_COUNTER_CYCLES},
        {"instructions", ROVIKSIM_COUNTER_INSTRUCTIONS},
        {"accesses", ROVIKSIM_COUNTER_ACCESSES},
    };
    return names;
}

const std::vector<NamedValue>& TimerNames() {
    static const std::vector<NamedValue> names = {
        {"run", ROVIKSIM_TIMER_RUN},
        {"system", ROVIKSIM_TIMER_SYSTEM},
    };
    return names;
}

// sim.h names the parts in words only: 0 the whole value, 1 its low 32 bits, 2 its high.
const std::vector<NamedValue>& PartNames() {
    static const std::vector<NamedValue> names = {{"whole", 0}, {"low", 1}, {"high", 2}};
    return names;
}

const std::vector<NamedValue>& JobKindNames() {
    static const std::vector<NamedValue> names = {
        {"break", ROVIKSIM_JOB_BREAK},
        {"watch", ROVIKSIM_JOB_WATCH},
        {"count", ROVIKSIM_JOB_COUNT},
    };
    return names;
}

const std::vector<NamedValue>& WatchAccessNames() {
    static const std::vector<NamedValue> names = {
        {"read", ROVIKSIM_ACCESS_READ},
        {"write", ROVIKSIM_ACCESS_WRITE},
        {"any", ROVIKSIM_ACCESS_ANY},
    };
    return names;
}

const std::vector<NamedValue>& AccessNames() {
    static const std::vector<NamedValue> names = {
        {"read", ROVIKSIM_ACCESS_READ},
        {"write", ROVIKSIM_ACCESS_WRITE},
    };
    return names;
}

const std::vector<NamedValue>& ComparatorNames() {
    static const std::vector<NamedValue> names = {{"any", ROVIKSIM_ANY_COMPARATOR}};
    return names;
}

const std::vector<NamedValue>& UnitNames() {
    static const std::vector<NamedValue> names = {{"all", ROVIKSIM_ALL_UNITS}};
    return names;
}

// The selectors of GetCurrentState, with hitsU for the matches of each unit U.
const std::vector<NamedValue>& SelectorNames() {
    static const std::vector<NamedValue> names = [] {
        std::vector<NamedValue> selectors = {
            {"run-state", ROVIKSIM_SELECT_RUN_STATE},
            {"pc", ROVIKSIM_SELECT_PC},
            {"programmed", ROVIKSIM_SELECT_PROGRAMMED},
            {"enabled", ROVIKSIM_SELECT_ENABLED},
            {"pins", ROVIKSIM_SELECT_PINS},
            {"map-updates", ROVIKSIM_SELECT_MAP_UPDATES},
        };
        for (int unit = 0; unit < ROVIKSIM_UNITS; ++unit)
            selectors.push_back({"hits" + std::to_string(unit), ROVIKSIM_SELECT_HITS + unit});
        return selectors;
    }();
    return names;
}

} // namespace rovik

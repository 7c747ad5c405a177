// The script's names for the simulator's values ("counter=cycles", "kind=break"), each the
// constant of include/rovikif/sim.h it stands for, in the order help and completion list
// them.
#pragma once

#include "script/Script.h"

#include <vector>

namespace rovik {

struct SimulatorNames {
    std::vector<NamedValue> counters;      // cycles, instructions, accesses
    std::vector<NamedValue> timers;        // run, system
    std::vector<NamedValue> parts;         // whole, low, high: of a counter's or timer's value
    std::vector<NamedValue> kinds;         // break, watch, count: of a job
    std::vector<NamedValue> watchAccesses; // read, write, any: what a watch matches
    std::vector<NamedValue> accesses;      // read, write: what the target makes
    std::vector<NamedValue> comparators;   // any: the simulator chooses one
    std::vector<NamedValue> units;         // all
    std::vector<NamedValue> selectors;     // run-state, pc, ..., hits0 to hits6
};

// The names, made at the first call.
const SimulatorNames& SimulatorValueNames();

} // namespace rovik

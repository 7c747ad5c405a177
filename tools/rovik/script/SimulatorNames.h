// The script's names for the simulator's values ("counter=cycles", "kind=break"), each the
// constant of include/rovikif/sim.h it stands for, in the order help and completion list
// them.
#pragma once

#include "script/Script.h"

#include <vector>

namespace rovik {

const std::vector<NamedValue>& CounterNames();     // cycles, instructions, accesses
const std::vector<NamedValue>& TimerNames();       // run, system
const std::vector<NamedValue>& PartNames();        // whole, low, high: of a counter or timer
const std::vector<NamedValue>& JobKindNames();     // break, watch, count
const std::vector<NamedValue>& WatchAccessNames(); // read, write, any: what a watch matches
const std::vector<NamedValue>& AccessNames();      // read, write: what the target accesses
const std::vector<NamedValue>& ComparatorNames();  // any: the simulator chooses
const std::vector<NamedValue>& UnitNames();        // all
const std::vector<NamedValue>& SelectorNames();    // run-state, pc, ..., hits0 to hits6

} // namespace rovik

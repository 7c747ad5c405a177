// Controls of the simulator's test variant only (rovik_sim_test): they preset a unit's
// counts near their limits, which the tests could not reach by 2^31 calls in reasonable time.
#include "SimSystems.h"

namespace rovik_sim {

class UnitPresets {
  public:
    static int Hits(SimulatedUnit& unit, int index, unsigned long long hits, const char*& error) {
        if (index < 0 || index >= ROVIKSIM_UNITS) {
            error = texts::kUnitRange;
            return ROVIKSIM_E_RANGE;
        }
        unit.units_[index].hits = static_cast<decltype(unit.units_[index].hits)>(hits);
        return ROVIKSIM_OK;
    }
    static int MapUpdates(SimulatedUnit& unit, unsigned long long updates) {
        unit.mapUpdates_ = static_cast<decltype(unit.mapUpdates_)>(updates);
        return ROVIKSIM_OK;
    }
};

} // namespace rovik_sim

using rovik_sim::SimulatedUnit;
using rovik_sim::UnitPresets;

// "RovikSimTest_PresetHits": unit `unit`'s match count becomes `hits`.
extern "C" ROVIKIF_ENTITY_EXPORT int
RovikSimTest_PresetHits(int systemId, int unit, unsigned long long hits, char** errorText) {
    return rovik_sim::OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*& error) {
        return UnitPresets::Hits(sim, unit, hits, error);
    });
}

// "RovikSimTest_PresetMapUpdates": the count of UpdateMemoryMap calls becomes `updates`.
extern "C" ROVIKIF_ENTITY_EXPORT int
RovikSimTest_PresetMapUpdates(int systemId, unsigned long long updates, char** errorText) {
    return rovik_sim::OnSystem(systemId, errorText, [&](SimulatedUnit& sim, const char*&) {
        return UnitPresets::MapUpdates(sim, updates);
    });
}

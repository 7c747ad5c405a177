// Makes a test entity module depend on RovikIF itself, as a module that describes its
// processor with the exported CPU descriptor class does.
#include "rovikif/RovikCpuInfo.h"
#include "rovikif/rovikif_entity.h"

extern "C" ROVIKIF_ENTITY_EXPORT int TestEntity_ProcessorId() {
    return Veko::Kalm::Rovik::RovikCpuInfo::GenProcessorID(1, 2, 3, 4);
}

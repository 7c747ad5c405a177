// A RovikIF entity module to start from: the lifecycle and a few operations, each with what
// RovikIF and its hosts rely on. rovikif/rovikif_entity.h gives every entry point's type; a
// module exports the ones it implements, with C linkage, and RovikIF answers for the others.
//
// What every entry point must do:
// - Return. A call that blocks holds up the host, and RovikIF's ReleaseSystem of the system
//   waits for it.
// - Raise no C++ exception: catch everything inside (RovikIF keeps an escaping exception from
//   the host, but answers it as a system without a module).
// - Take any id and any integer argument, including negative ones and ones it never handed
//   out, and answer them with an error, never a crash.
// - Answer a bool as false or true, nothing else.
// - Hand back an error text that stays readable and unchanged until the host's next call on
//   that system from that thread: constant texts are the simplest way.
// - Be safe to call from several threads at once, on one system or on different ones.
#include "rovikif/rovikif_entity.h"

#include <map>
#include <mutex>

namespace {

// The module's record of a system.
struct System {
    int stopJob = 0;
    bool pinReserved[2] = {false, false};
};

std::mutex systemsLock;
std::map<int, System> systems;

// Error texts: constants, so that they stay as they are for as long as the host reads them.
char kNoSystem[] = "my entity: no such system";
char kOutOfRange[] = "my entity: an index out of range";

// The system's record, or null (with the error text) for an id never created or released.
System* Find(int systemId, char** errorText) {
    const auto found = systems.find(systemId);
    if (found != systems.end())
        return &found->second;
    *errorText = kNoSystem;
    return nullptr;
}

} // namespace

#define ENTRY extern "C" ROVIKIF_ENTITY_EXPORT

// Creates the module's record of the system: 0 for success. An error text makes RovikIF
// unload the module again and answer the host with its own message. The host values are
// the host's own; this module keeps none. A thread started here must end in ReleaseSystem:
// RovikIF unloads the module's code after it. RovikIF passes on a creation of a system that
// is created already; an error there would make RovikIF forget the system without calling
// ReleaseSystem, so the system is made afresh instead.
ENTRY int CreateSystem(int systemId, void* hostData1, void* hostData2, char** errorText) {
    (void)hostData1;
    (void)hostData2;
    (void)errorText;
    std::lock_guard<std::mutex> hold(systemsLock);
    systems[systemId] = System{};
    return 0;
}

// Frees everything CreateSystem took for the system: memory, handles, threads (joined).
// RovikIF answers the host with the system's id when this returns 0 or more.
ENTRY int ReleaseSystem(int systemId, char** errorText) {
    std::lock_guard<std::mutex> hold(systemsLock);
    if (systems.erase(systemId) == 0) {
        *errorText = kNoSystem;
        return -1;
    }
    return 0;
}

// A query: the job that stopped the target last, 0 for none.
ENTRY int GetStopCpuJobNumber(int systemId, char** errorText) {
    std::lock_guard<std::mutex> hold(systemsLock);
    const System* system = Find(systemId, errorText);
    return system != nullptr ? system->stopJob : 0;
}

// A query with an index: the register of an event counter. The system id is not passed
// (RovikIF uses it only to find the module). Every index outside the module's counters
// answers an error.
ENTRY int GetCounterRegIndex(int counter, char** errorText) {
    if (counter < 0 || counter > 2) {
        *errorText = kOutOfRange;
        return -1;
    }
    return 0x40 + counter;
}

// A yes-or-no question: answered false or true.
ENTRY bool CanAccessWhileRunning(int systemId, char** errorText) {
    std::lock_guard<std::mutex> hold(systemsLock);
    return Find(systemId, errorText) != nullptr;
}

// An operation that acts on the target: rovik verify calls it only with --acts, since with
// hardware behind the module it would drive the hardware.
ENTRY int ReserveEmuPin(int systemId, int pin, void* owner, char** errorText) {
    (void)owner;
    std::lock_guard<std::mutex> hold(systemsLock);
    System* system = Find(systemId, errorText);
    if (system == nullptr)
        return -1;
    if (pin < 0 || pin > 1) {
        *errorText = kOutOfRange;
        return -1;
    }
    system->pinReserved[pin] = true;
    return 0;
}

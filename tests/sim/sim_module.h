// The tests' own handle on the simulator module: loaded by the path RovikIF is given, so
// it is the instance RovikIF holds, and kept loaded while the handle lives.
#pragma once

#include "platform/modules.h"
#include "rovikif/sim.h"
#include "test_support.h"

#include <stdexcept>
#include <string>

namespace sim_test {

inline std::string SimulatorPath() {
    return rovikif_test::ProgramPath("rovik_sim") + ".dll";
}

// The simulator's test variant: the simulator with the controls of sim_test_controls.cpp.
inline std::string TestVariantPath() {
    return rovikif_test::ProgramPath("rovik_sim_test") + ".dll";
}
typedef int (*RovikSimTest_PresetHits_fn)(int systemId, int unit, unsigned long long hits,
                                          char** errorText);
typedef int (*RovikSimTest_PresetMapUpdates_fn)(int systemId, unsigned long long updates,
                                                char** errorText);

class SimModule {
  public:
    explicit SimModule(const std::string& path = SimulatorPath()) {
        module_ = VEKO_KALM::platform::LoadModule(rovikif_test::LoaderName(path).c_str());
        if (module_ == nullptr)
            throw std::runtime_error("cannot load " + path);
    }
    ~SimModule() { VEKO_KALM::platform::UnloadModule(module_); }
    SimModule(const SimModule&) = delete;
    SimModule& operator=(const SimModule&) = delete;

    template <typename Function> Function Entry(const char* name) const {
        void* address = VEKO_KALM::platform::FindEntryPoint(module_, name);
        if (address == nullptr)
            throw std::runtime_error(std::string("simulator lacks ") + name);
        return reinterpret_cast<Function>(address);
    }

    int Run(int system, unsigned long long cycles) const {
        char* text = nullptr;
        return Entry<RovikSim_Run_fn>("RovikSim_Run")(system, cycles, &text);
    }
    int Halt(int system) const {
        char* text = nullptr;
        return Entry<RovikSim_Halt_fn>("RovikSim_Halt")(system, &text);
    }
    int Access(int system, unsigned address, int access, unsigned after) const {
        char* text = nullptr;
        return Entry<RovikSim_Access_fn>("RovikSim_Access")(system, address, access, after, &text);
    }

  private:
    VEKO_KALM::platform::ModuleHandle module_ = nullptr;
};

} // namespace sim_test

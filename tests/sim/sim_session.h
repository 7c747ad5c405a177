// A simulator session for the tests: one system created through RovikIF from the simulator
// module, the module's own controls, and the reads a test makes of the unit's state.
#pragma once

#include "rovikif/rovikif.h"

#include "sim_module.h"

#include <gtest/gtest.h>

#include <string>

namespace sim_test {

class Session {
  public:
    explicit Session(int system, const std::string& path = SimulatorPath())
        : system_(system), path_(path), sim_(path) {}

    int system() const { return system_; }
    const SimModule& module() const { return sim_; }

    // CreateSystem through RovikIF: 0 with a null error text when it succeeds.
    int Create() const {
        char* text = nullptr;
        const int result = CreateSystem(system_, path_, nullptr, nullptr, &text);
        EXPECT_EQ(text, nullptr) << text;
        return result;
    }
    int Release() const {
        char* text = nullptr;
        return ReleaseSystem(system_, &text);
    }

    // ProgramRovik and ProgramRovikInDetectMode; a success comes with a null error text.
    int Program(RovikSimJob job, int access = 0) const {
        char* text = nullptr;
        const int result = ProgramRovik(&job, system_, access, nullptr, &text);
        EXPECT_EQ(text, nullptr) << text;
        return result;
    }
    int Detect(RovikSimJob job, int access = 0) const {
        char* text = nullptr;
        const int result = ProgramRovikInDetectMode(&job, system_, access, &text);
        EXPECT_EQ(text, nullptr) << text;
        return result;
    }

    // A counter or timer read that must succeed.
    unsigned long long Counter(int counter) const {
        unsigned long long value = ~0ull;
        char* text = nullptr;
        EXPECT_EQ(ReadCounterValue(system_, counter, 0, &value, &text), ROVIKSIM_OK) << text;
        return value;
    }
    unsigned long long Timer(int timer) const {
        unsigned long long value = ~0ull;
        char* text = nullptr;
        EXPECT_EQ(ReadTimerValue(system_, timer, 0, &value, &text), ROVIKSIM_OK) << text;
        return value;
    }
    int State(int selector) const {
        char* text = nullptr;
        return GetCurrentState(system_, selector, &text);
    }
    int Hits(int unit) const { return State(ROVIKSIM_SELECT_HITS + unit); }
    int StopJob() const {
        char* text = nullptr;
        return GetStopCpuJobNumber(system_, &text);
    }
    int Reset() const {
        char* text = nullptr;
        return ResetSystem(system_, &text);
    }

    // The module's controls.
    int Run(unsigned long long cycles) const { return sim_.Run(system_, cycles); }
    int Halt() const { return sim_.Halt(system_); }
    int Access(unsigned address, int access, unsigned after) const {
        return sim_.Access(system_, address, access, after);
    }
    unsigned long long Clock() const {
        unsigned long long cycles = ~0ull;
        char* text = nullptr;
        EXPECT_EQ(sim_.Entry<RovikSim_Clock_fn>("RovikSim_Clock")(system_, &cycles, &text),
                  ROVIKSIM_OK);
        return cycles;
    }

  private:
    int system_;
    std::string path_;
    SimModule sim_;
};

// A fixture (over ::testing::Test or ::testing::TestWithParam<...>) whose system is created
// before each case and released after it.
template <typename Base> class SessionFixture : public Base {
  protected:
    static constexpr int kSystem = 5;

    void SetUp() override { ASSERT_EQ(session_.Create(), 0); }
    void TearDown() override { EXPECT_EQ(session_.Release(), kSystem); }

    Session session_{kSystem};
};

} // namespace sim_test

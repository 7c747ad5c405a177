// The simulator's counts past 2^31: a unit's match count and the memory-map update count
// answer 2147483647 from there on, never a negative number that reads as a failure. The
// test variant of the module presets each count near its limit; the target and
// UpdateMemoryMap then carry it across.
#include "rovikif/rovikif.h"

#include "sim_module.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

constexpr int kSystem = 13;

struct Limit {
    const char* name;
    unsigned long long preset;
    int steps; // matches, or UpdateMemoryMap calls, after the preset
    int answer;
};

std::ostream& operator<<(std::ostream& out, const Limit& c) {
    return out << c.name;
}

const Limit kLimits[] = {
    {"Zero", 0, 0, 0},
    {"BelowTheMaximum", INT_MAX - 1ull, 0, INT_MAX - 1},
    {"StepToTheMaximum", INT_MAX - 1ull, 1, INT_MAX},
    {"AtTheMaximum", INT_MAX, 0, INT_MAX},
    {"StepPastTheMaximum", INT_MAX, 1, INT_MAX},
    {"StepsPastTheMaximum", INT_MAX - 1ull, 3, INT_MAX},
    {"AtThirtyTwoBits", 0xFFFFFFFFull, 0, INT_MAX},
    {"StepPastThirtyTwoBits", 0xFFFFFFFFull, 1, INT_MAX},
};

class SimCounterLimit : public ::testing::TestWithParam<Limit> {
  protected:
    void SetUp() override {
        char* text = nullptr;
        ASSERT_EQ(CreateSystem(kSystem, sim_test::TestVariantPath(), nullptr, nullptr, &text), 0);
        ASSERT_EQ(text, nullptr) << text;
    }
    void TearDown() override {
        char* text = nullptr;
        EXPECT_EQ(ReleaseSystem(kSystem, &text), kSystem);
    }

    // The state's answer, which must come without an error text.
    int State(int selector) {
        char* text = nullptr;
        const int answer = GetCurrentState(kSystem, selector, &text);
        EXPECT_EQ(text, nullptr) << text;
        return answer;
    }

    sim_test::SimModule sim_{sim_test::TestVariantPath()};
};

TEST_P(SimCounterLimit, HitsSaturateAtTheMaximum) {
    const Limit& c = GetParam();
    // A detect-mode job on the cycle counter matches once a cycle and lets the target run.
    RovikSimJob job{1, ROVIKSIM_JOB_COUNT, ROVIKSIM_COUNTER_CYCLES, 0, 1};
    char* text = nullptr;
    ASSERT_EQ(ProgramRovikInDetectMode(&job, kSystem, 0, &text), ROVIKSIM_OK) << text;
    const int unit = ROVIKSIM_COUNTER_UNIT(ROVIKSIM_COUNTER_CYCLES);
    ASSERT_EQ(sim_.Entry<sim_test::RovikSimTest_PresetHits_fn>("RovikSimTest_PresetHits")(
                  kSystem, unit, c.preset, &text),
              ROVIKSIM_OK);
    if (c.steps > 0) {
        ASSERT_EQ(sim_.Run(kSystem, static_cast<unsigned long long>(c.steps)),
                  ROVIKSIM_STATE_RUNNING);
    }
    ASSERT_EQ(sim_.Halt(kSystem), ROVIKSIM_STATE_HALTED);
    EXPECT_EQ(State(ROVIKSIM_SELECT_HITS + unit), c.answer);
}

TEST_P(SimCounterLimit, MemoryMapUpdatesSaturateAtTheMaximum) {
    const Limit& c = GetParam();
    char* text = nullptr;
    ASSERT_EQ(sim_.Entry<sim_test::RovikSimTest_PresetMapUpdates_fn>(
                  "RovikSimTest_PresetMapUpdates")(kSystem, c.preset, &text),
              ROVIKSIM_OK);
    for (int step = 0; step < c.steps; ++step)
        ASSERT_EQ(UpdateOnMemoryMapChange(kSystem, &text), ROVIKSIM_OK) << text;
    EXPECT_EQ(State(ROVIKSIM_SELECT_MAP_UPDATES), c.answer);
}

INSTANTIATE_TEST_SUITE_P(Table, SimCounterLimit, ::testing::ValuesIn(kLimits),
                         [](const testing::TestParamInfo<Limit>& param) {
                             return std::string(param.param.name);
                         });

} // namespace

// ConvertCounterValue at the edges of its range: the largest counts that convert exactly,
// the first that saturate at 2147483647, and counts whose nanoseconds would overflow.
#include "rovikif/rovikif.h"

#include "sim_module.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

constexpr int kSystem = 11;

struct Conversion {
    const char* name;
    int counter;
    unsigned long long count;
    long long converted;
};

std::ostream& operator<<(std::ostream& out, const Conversion& c) {
    return out << c.name;
}

// 10 ns a cycle at 100 MHz.
const Conversion kConversions[] = {
    {"CyclesZero", ROVIKSIM_COUNTER_CYCLES, 0, 0},
    {"CyclesOne", ROVIKSIM_COUNTER_CYCLES, 1, 10},
    {"CyclesLargestExact", ROVIKSIM_COUNTER_CYCLES, 214748364, 2147483640},
    {"CyclesFirstSaturated", ROVIKSIM_COUNTER_CYCLES, 214748365, INT_MAX},
    {"CyclesAtTheMaximum", ROVIKSIM_COUNTER_CYCLES, INT_MAX, INT_MAX},
    // The nanoseconds of these do not fit in 64 bits: they saturate, never wrap.
    {"CyclesWhoseProductWraps", ROVIKSIM_COUNTER_CYCLES, (1ull << 63) / 5 + 1, INT_MAX},
    {"CyclesLargest", ROVIKSIM_COUNTER_CYCLES, ULLONG_MAX, INT_MAX},
    {"InstructionsZero", ROVIKSIM_COUNTER_INSTRUCTIONS, 0, 0},
    {"InstructionsLargestExact", ROVIKSIM_COUNTER_INSTRUCTIONS, INT_MAX, INT_MAX},
    {"InstructionsFirstSaturated", ROVIKSIM_COUNTER_INSTRUCTIONS, 1ull + INT_MAX, INT_MAX},
    {"InstructionsLargest", ROVIKSIM_COUNTER_INSTRUCTIONS, ULLONG_MAX, INT_MAX},
    {"AccessesBelowTheMaximum", ROVIKSIM_COUNTER_ACCESSES, INT_MAX - 1ull, INT_MAX - 1ll},
    {"AccessesFirstSaturated", ROVIKSIM_COUNTER_ACCESSES, 1ull + INT_MAX, INT_MAX},
    // A count whose low 32 bits alone would read as a small number.
    {"AccessesAboveThirtyTwoBits", ROVIKSIM_COUNTER_ACCESSES, (1ull << 32) + 5, INT_MAX},
};

class SimConvert : public ::testing::TestWithParam<Conversion> {
  protected:
    void SetUp() override {
        char* text = nullptr;
        ASSERT_EQ(CreateSystem(kSystem, sim_test::SimulatorPath(), nullptr, nullptr, &text), 0);
    }
    void TearDown() override {
        char* text = nullptr;
        EXPECT_EQ(ReleaseSystem(kSystem, &text), kSystem);
    }
};

TEST_P(SimConvert, AnswersTheCountInItsUnitUpToTheMaximum) {
    const Conversion& c = GetParam();
    unsigned long long count = c.count;
    char* text = nullptr;
    EXPECT_EQ(ConvertCounterValue(kSystem, c.counter, &count, &text), c.converted);
    EXPECT_EQ(text, nullptr) << text;
    EXPECT_EQ(count, c.count) << "the count is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Table, SimConvert, ::testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<Conversion>& param) {
                             return std::string(param.param.name);
                         });

} // namespace

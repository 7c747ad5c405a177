// The edit distance of names with case ignored, and which names count as near.
#include "common/NearNames.h"

#include <gtest/gtest.h>

namespace {

struct DistanceCase {
    const char* a;
    const char* b;
    std::size_t distance;
};

TEST(NameDistance, CountsEachEditOnceWithCaseIgnored) {
    const DistanceCase cases[] = {
        {"", "", 0},
        {"", "abc", 3},
        {"ReadCounterValue", "ReadCounterValue", 0},
        {"reserveEmuPin", "ReserveEmuPin", 0},        // case only
        {"ReadCountrValue", "ReadCounterValue", 1},   // a deletion
        {"ReadCounterValues", "ReadCounterValue", 1}, // an insertion
        {"ReadCounterValve", "ReadCounterValue", 1},  // a substitution
        {"RaedCounterValue", "ReadCounterValue", 1},  // neighbours swapped
        {"hlat", "halt", 1},
        {"run", "halt", 4},
        {"ProgramRovik", "ProgramRovikInTestMode", 10},
    };
    for (const DistanceCase& c : cases) {
        EXPECT_EQ(rovik::NameDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(rovik::NameDistance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

TEST(NearNames, NearestFirstWithinTheNamesLimit) {
    const std::vector<std::string_view> names = {
        "halt", "run", "help", "quit", "clock", "ReadCounterValue", "ReadTimerValue"};
    EXPECT_EQ(rovik::NearNames("hlep", names), (std::vector<std::string>{"help"}));
    EXPECT_EQ(rovik::NearNames("Halt", names), (std::vector<std::string>{"halt"}));
    EXPECT_EQ(rovik::NearNames("halt", names), std::vector<std::string>{});
    EXPECT_EQ(rovik::NearNames("ReadCountrValue", names),
              (std::vector<std::string>{"ReadCounterValue"}));
    // Nearest first, whatever the order of the candidates.
    EXPECT_EQ(rovik::NearNames("ReadTimerValu", {"ReadTimerValues", "ReadTimerValue"}),
              (std::vector<std::string>{"ReadTimerValue", "ReadTimerValues"}));
    EXPECT_EQ(rovik::NearNames("xyz", names), std::vector<std::string>{});
    EXPECT_EQ(rovik::NearNames("", names), std::vector<std::string>{});
}

// The limit is that of the longer of the two names: a short word with letters left out of a
// longer name is near it.
TEST(NearNames, LimitOfTheLongerName) {
    const struct {
        const char* name;
        std::vector<std::string_view> candidates;
        std::vector<std::string> near;
    } cases[] = {
        {"brk", {"break", "watch", "count"}, {"break"}}, // 2 off, "break" takes 2
        {"clk", {"clock", "halt"}, {"clock"}},           // 2 off, "clock" takes 2
        {"cylces", {"cycles", "instructions", "accesses"}, {"cycles"}},
        {"rn", {"run", "pc", "pins"}, {"run"}}, // 1, 2 and 3 off
        {"xyz", {"pc"}, {}},                    // 3 off, "xyz" takes 1
        {"ab", {"abcde"}, {}},                  // 3 off, "abcde" takes 2
        {"Frobnicate", {"ReadTimerValue", "ReadCounterValue"}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rovik::NearNames(c.name, c.candidates), c.near) << c.name;
}

} // namespace

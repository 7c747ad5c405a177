// The log file's name: the date's numbers without leading zeros, the debug client, and the
// length of everything but the client that the library's check of a client text counts on.
#include "TraceLogName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NameCase {
    const char* name;
    int month, day, year;
    const char* client;
    const char* expected;
};

class TraceLogName : public testing::TestWithParam<NameCase> {};

TEST_P(TraceLogName, IsDateAndClient) {
    const NameCase& nameCase = GetParam();
    EXPECT_EQ(
        VEKO_KALM::TraceLogFileName(nameCase.month, nameCase.day, nameCase.year, nameCase.client),
        nameCase.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, TraceLogName,
    testing::Values(
        NameCase{"OneDigitMonthAndDay", 3, 5, 2020, "4242", "veko_trace_log_352020_4242.txt"},
        NameCase{"TwoDigitMonthAndDay", 12, 31, 2026, "7", "veko_trace_log_12312026_7.txt"},
        NameCase{"ClientAsWritten", 1, 11, 2019, "0042", "veko_trace_log_1112019_0042.txt"}),
    [](const testing::TestParamInfo<NameCase>& param) { return std::string(param.param.name); });

TEST(TraceLogNameLength, TheLongestDateIsAllButTheClient) {
    EXPECT_EQ(VEKO_KALM::TraceLogFileName(12, 31, 2026, "").size(),
              VEKO_KALM::kTraceLogFileNameWithoutClient);
}

} // namespace

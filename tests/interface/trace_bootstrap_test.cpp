// The date in the log file's name, on dates chosen by the test through the scripted local
// time of the test build.
#include "TraceBootstrap.h"

#include "platform/environment.h"
#include "platform/processes.h"
#include "scripted_local_time.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace platform = VEKO_KALM::platform;

namespace {

struct DateCase {
    const char* name;
    const char* localTime;
    const char* digits; // month, day and year without leading zeros
};

class LogFileDate : public testing::TestWithParam<DateCase> {
  protected:
    void SetUp() override {
        ASSERT_NE(platform::SetEnvironmentValue("USERPROFILE", profile_.Path().c_str()), 0);
        ASSERT_NE(platform::RemoveEnvironmentValue("VEKO_TRACE_DEBUGCLIENT_PID"), 0);
    }
    void TearDown() override {
        platform::RemoveEnvironmentValue(rovikif_test::kScriptedLocalTimeVariable);
    }

    rovikif_test::TempDirectory profile_;
};

TEST_P(LogFileDate, IsMonthDayAndYearWithoutLeadingZeros) {
    ASSERT_NE(platform::SetEnvironmentValue(rovikif_test::kScriptedLocalTimeVariable,
                                            GetParam().localTime),
              0);
    rovikif::RunTraceBootstrap();
    EXPECT_EQ(rovikif::TraceLogFileName, std::string("veko_trace_log_") + GetParam().digits + "_" +
                                             std::to_string(platform::CurrentProcessId()) + ".txt");
}

INSTANTIATE_TEST_SUITE_P(
    Dates, LogFileDate,
    testing::Values(DateCase{"FifthOfMarch", "2020-03-05 10:00:00.000", "352020"},
                    DateCase{"TwoDigitMonthAndDay", "2019-11-25 14:03:27.042", "11252019"},
                    DateCase{"ThirdOfJuly", "2019-07-03 23:59:59.999", "732019"},
                    DateCase{"TenthMonthFirstDay", "2021-10-01 00:00:00.000", "1012021"},
                    DateCase{"EleventhOfJanuary", "2019-01-11 12:00:00.000", "1112019"},
                    DateCase{"FirstOfNovember", "2019-11-01 12:00:00.000", "1112019"}),
    [](const testing::TestParamInfo<DateCase>& param) { return std::string(param.param.name); });

} // namespace

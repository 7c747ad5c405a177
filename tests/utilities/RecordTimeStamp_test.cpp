// The record path's short way to the time prefix must give exactly the text of the general
// formatter for the same pattern, or say that it cannot.
#include "RecordTimeStamp.h"
#include "uTime.h"

#include <gtest/gtest.h>

#include <string>

using VEKO_KALM::RecordTimePattern;
using VEKO_KALM::uTime;
using VEKO_KALM::WriteRecordTimeStamp;
using VEKO_KALM::platform::LocalTime;

namespace {

constexpr int kRecordLimit = 4090; // the rest of a record buffer behind the category letters

struct StampCase {
    const char* name;
    LocalTime time;
    bool shortWay; // whether the short way answers at the record limit
};

void PrintTo(const StampCase& c, std::ostream* out) {
    *out << c.name;
}

class RecordTimeStamp : public testing::TestWithParam<StampCase> {};

std::string General(const LocalTime& time, int detail, int limit) {
    std::string text(static_cast<std::size_t>(limit), '#');
    if (uTime::FormatTime(time, &text[0], limit, RecordTimePattern(detail)) == nullptr)
        return "(null)";
    return text.c_str();
}

TEST_P(RecordTimeStamp, GivesTheGeneralFormattersTextOrDeclines) {
    const LocalTime& time = GetParam().time;
    for (int detail = 1; detail <= 3; ++detail) {
        const int fullLength = static_cast<int>(General(time, detail, kRecordLimit).size());
        for (int limit : {1, 2, fullLength, fullLength + 1, fullLength + 2, kRecordLimit}) {
            SCOPED_TRACE("detail " + std::to_string(detail) + " limit " + std::to_string(limit));
            std::string text(static_cast<std::size_t>(limit), '#');
            const int length = WriteRecordTimeStamp(time, detail, &text[0], limit);
            if (length < 0) {
                EXPECT_FALSE(GetParam().shortWay && limit == kRecordLimit);
                continue;
            }
            const std::string expected = General(time, detail, limit);
            EXPECT_EQ(text.c_str(), expected);
            EXPECT_EQ(length, static_cast<int>(expected.size()));
        }
    }
}

TEST(RecordTimeStampDetails, DetailsWithoutPatternAreDeclined) {
    char text[64];
    for (int detail : {0, 4, -1})
        EXPECT_EQ(WriteRecordTimeStamp(LocalTime{2019, 11, 1, 25, 14, 3, 27, 42}, detail, text,
                                       sizeof text),
                  -1);
}

INSTANTIATE_TEST_SUITE_P(
    Times, RecordTimeStamp,
    testing::Values(StampCase{"afternoon", {2019, 11, 1, 25, 14, 3, 27, 42}, true},
                    StampCase{"one_digit_fields", {2020, 3, 0, 1, 9, 5, 7, 9}, true},
                    StampCase{"midnight_no_ms", {2000, 1, 6, 1, 0, 0, 0, 0}, true},
                    StampCase{"last_moment", {1999, 12, 5, 31, 23, 59, 59, 999}, true},
                    StampCase{"year_1900", {1900, 6, 1, 15, 12, 30, 45, 500}, true},
                    StampCase{"year_9999", {9999, 6, 1, 15, 12, 30, 45, 500}, true},
                    StampCase{"leap_second", {2016, 12, 6, 31, 23, 59, 60, 1}, false},
                    StampCase{"year_before_1900", {1899, 6, 1, 15, 12, 30, 45, 500}, false},
                    StampCase{"month_13", {2019, 13, 1, 25, 14, 3, 27, 42}, false},
                    StampCase{"three_digit_hour", {2019, 11, 1, 25, 100, 3, 27, 42}, false},
                    StampCase{"negative_minute", {2019, 11, 1, 25, 14, -3, 27, 42}, false},
                    StampCase{"four_digit_ms", {2019, 11, 1, 25, 14, 3, 27, 1000}, false}),
    [](const testing::TestParamInfo<StampCase>& param) { return param.param.name; });

} // namespace

// uTime: the time fields and their formats.
#include "uTime.h"

#include "platform/environment.h"
#include "scripted_local_time.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using rovikif_test::kScriptedLocalTimeVariable;
using VEKO_KALM::ReplaceAllInBuffer;
using VEKO_KALM::uTime;
using VEKO_KALM::platform::LocalTime;
using VEKO_KALM::platform::RemoveEnvironmentValue;
using VEKO_KALM::platform::SetEnvironmentValue;

namespace {

// Monday, 25 November 2019, 14:03:27 and the given milliseconds.
LocalTime November25(int milliseconds) {
    return LocalTime{2019, 11, 1, 25, 14, 3, 27, milliseconds};
}

// ---- formatting a given time -----------------------------------------------------------

struct FormatCase {
    const char* pattern;
    int milliseconds;
    int size;
    const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << '"' << c.pattern << "\" ms " << c.milliseconds << " size " << c.size;
}

class uTimeFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(uTimeFormat, GivesTheText) {
    const FormatCase& c = GetParam();
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(uTime::FormatTime(November25(c.milliseconds), buffer, c.size, c.pattern), buffer);
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_LT(std::strlen(buffer), static_cast<std::size_t>(c.size));
    // Nothing behind the size.
    for (std::size_t i = static_cast<std::size_t>(c.size); i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], '#') << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, uTimeFormat,
    testing::Values(
        FormatCase{"%H:%M:%S:%s | ", 42, 64, "14:03:27:042 | "},
        FormatCase{"%H:%M:%S:%s | ", 9, 64, "14:03:27:009 | "},
        FormatCase{"%H:%M:%S:%s | ", 999, 64, "14:03:27:999 | "}, FormatCase{"%#s", 9, 64, "9"},
        FormatCase{"%#s", 420, 64, "420"}, FormatCase{"%m/%d/%y | ", 0, 64, "11/25/19 | "},
        FormatCase{"%m/%d/%y %H:%M:%S:%s | ", 42, 64, "11/25/19 14:03:27:042 | "},
        FormatCase{"%s and %s", 7, 64, "007 and 007"}, FormatCase{"%s %#s", 7, 64, "007 7"},
        // Day of the year (1-based for strftime) and day of the week.
        FormatCase{"%j %a %Y", 0, 64, "329 Mon 2019"}, FormatCase{"100%% %S", 0, 64, "100% 27"},
        // The pattern is cut to size - 1 characters first.
        FormatCase{"%H:%M:%S:%s | ", 42, 9, "14:03:27"},
        // A cut leaving a conversion unfinished ends the text before it.
        FormatCase{"%H:%M:%S:%s | ", 42, 11, "14:03:27:"},
        // The milliseconds do not fit: the text ends before them.
        FormatCase{"%H:%M:%S:%s | ", 42, 15, "14:03:27:"},
        FormatCase{"%H:%M:%S:%s | ", 42, 16, "14:03:27:042 | "},
        // strftime's own result does not fit: empty, never undefined bytes.
        FormatCase{"%Y%m", 0, 5, ""},
        // A conversion the language does not define never reaches strftime.
        FormatCase{"a%Qb", 0, 64, "a"}, FormatCase{"", 0, 64, ""}, FormatCase{"%H", 0, 1, ""}));

TEST(uTimeFormat, NullDestinationOrNoSizeWritesNothing) {
    const uTime now;
    char buffer[8] = "kept";
    EXPECT_EQ(uTime::Format(buffer, 0, "%H"), nullptr);
    EXPECT_EQ(uTime::Format(buffer, -1, "%H"), nullptr);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(uTime::Format(nullptr, 8, "%H"), nullptr);
    EXPECT_EQ(uTime::FormatTime(November25(0), nullptr, 8, "%H"), nullptr);
}

// ---- the snapshot ----------------------------------------------------------------------

// The snapshot is class-wide: an object constructed earlier reports the newest one.
TEST(uTimeSnapshot, EveryObjectReportsTheNewestSnapshot) {
    ASSERT_NE(SetEnvironmentValue(kScriptedLocalTimeVariable, "2019-11-25 14:03:27.042"), 0);
    const uTime earlier;
    EXPECT_TRUE(uTime::IsValid());
    EXPECT_EQ(earlier.GetDay(), 25);
    EXPECT_EQ(earlier.GetMonth(), 11);
    EXPECT_EQ(earlier.GetYear(), 2019);

    ASSERT_NE(SetEnvironmentValue(kScriptedLocalTimeVariable, "2020-03-01 09:08:07.009"), 0);
    const uTime now;
    RemoveEnvironmentValue(kScriptedLocalTimeVariable);
    const struct {
        int reported;
        int expected;
    } fields[] = {
        {earlier.GetYear(), 2020},      {earlier.GetMonth(), 3},     {earlier.GetDay(), 1},
        {earlier.GetHour(), 9},         {earlier.GetMinute(), 8},    {earlier.GetSecond(), 7},
        {earlier.GetMilliseconds(), 9}, {earlier.GetDayOfWeek(), 0}, {earlier.GetDayOfYear(), 60}};
    for (const auto& field : fields)
        EXPECT_EQ(field.reported, field.expected);

    char buffer[64];
    ASSERT_EQ(earlier.Format(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S:%s %a"), buffer);
    EXPECT_STREQ(buffer, "2020-03-01 09:08:07:009 Sun");
}

TEST(uTimeSnapshot, BeforeAnySnapshotTheTextIsInvalidTime) {
    // A fresh process: no snapshot exists there yet.
    rovikif_test::TempDirectory directory;
    const std::string output = directory.Join("out.txt");
    ASSERT_EQ(rovikif_test::RunCommand("\"" + rovikif_test::ProgramPath("logging_child") +
                                       "\" invalid-time > \"" + output + "\""),
              0);
    EXPECT_EQ(rovikif_test::ReadFile(output), "[Invalid time][Inva]");
}

// ---- day of the year -------------------------------------------------------------------

struct DayCase {
    int year;
    int month;
    int day;
    int expected;
};

class uTimeDayOfYear : public testing::TestWithParam<DayCase> {};

TEST_P(uTimeDayOfYear, CountsTheDaysBefore) {
    EXPECT_EQ(uTime::DayOfYear(GetParam().year, GetParam().month, GetParam().day),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Dates, uTimeDayOfYear,
                         testing::Values(DayCase{2019, 1, 1, 0}, DayCase{2020, 1, 1, 0},
                                         DayCase{2019, 2, 28, 58}, DayCase{2019, 3, 1, 59},
                                         DayCase{2020, 2, 29, 59}, DayCase{2020, 3, 1, 60},
                                         DayCase{2019, 11, 25, 328}, DayCase{2019, 12, 31, 364},
                                         DayCase{2020, 12, 31, 365}));

// ---- replacement in a buffer -----------------------------------------------------------

struct ReplaceCase {
    const char* text;
    int capacity;
    const char* pattern;
    const char* replacement;
    int count;
    const char* expected;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.text) << " capacity " << c.capacity << ' '
         << testing::PrintToString(c.pattern) << " -> " << testing::PrintToString(c.replacement)
         << " count " << c.count << " gives " << testing::PrintToString(c.expected);
}

class ReplaceAll : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAll, ReplacesEveryOccurrenceOrNothing) {
    const ReplaceCase& c = GetParam();
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    std::strcpy(buffer, c.text);
    EXPECT_EQ(ReplaceAllInBuffer(buffer, c.capacity, c.pattern, c.replacement), c.count);
    EXPECT_STREQ(buffer, c.expected);
    for (std::size_t i = static_cast<std::size_t>(c.capacity); i < sizeof buffer; ++i)
        ASSERT_EQ(buffer[i], '#') << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAll,
    testing::Values(ReplaceCase{"a%sb%sc", 32, "%s", "123", 2, "a123b123c"},
                    ReplaceCase{"a%sb%sc", 32, "%s", "", 2, "abc"},
                    ReplaceCase{"abc", 32, "%s", "1", 0, "abc"},
                    // The result with its terminator needs exactly the capacity.
                    ReplaceCase{"x%s", 5, "%s", "123", 1, "x123"},
                    // One byte short: refused, unchanged.
                    ReplaceCase{"x%s", 4, "%s", "123", 0, "x%s"},
                    ReplaceCase{"%s%s", 6, "%s", "123", 0, "%s%s"},
                    // Occurrences do not overlap; a replacement is not searched again.
                    ReplaceCase{"aaa", 32, "aa", "b", 1, "ba"},
                    ReplaceCase{"%s", 32, "%s", "%s%s", 1, "%s%s"},
                    ReplaceCase{"abc", 32, "", "x", 0, "abc"}));

TEST(ReplaceAllNull, ChangesNothing) {
    char buffer[16] = "a%s";
    EXPECT_EQ(ReplaceAllInBuffer(nullptr, 16, "%s", "1"), 0);
    EXPECT_EQ(ReplaceAllInBuffer(buffer, 16, nullptr, "1"), 0);
    EXPECT_EQ(ReplaceAllInBuffer(buffer, 16, "%s", nullptr), 0);
    EXPECT_EQ(ReplaceAllInBuffer(buffer, 0, "%s", "1"), 0);
    EXPECT_STREQ(buffer, "a%s");
}

} // namespace

// The pieces of rovik check's report as text: JSON strings with their escapes, whatever
// bytes they hold, and times in ISO 8601 UTC.
#include "check/UtcTime.h"
#include "common/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text is a std::string rather than a pointer because one row holds a zero byte, which would
// end a C string; that row passes its length, 4, explicitly.
struct TextCase {
    const char* what;
    std::string text;
    std::string json;
};

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsEveryByte) {
    const TextCase cases[] = {
        {"empty", "", R"("")"},
        {"plain", "ReadCounterValue", R"("ReadCounterValue")"},
        {"quote and backslash", "a\"b\\c", R"("a\"b\\c")"},
        {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"other control characters", std::string("\x00\x01\x1f\x7f", 4),
         R"("\u0000\u0001\u001f\u007f")"},
        {"two-byte UTF-8", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"three-byte UTF-8", "\xe2\x82\xac", "\"\xe2\x82\xac\""},
        {"four-byte UTF-8", "\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},
        {"the last code point", "\xf4\x8f\xbf\xbf", "\"\xf4\x8f\xbf\xbf\""},
        {"a stray continuation byte", "a\x80z", R"("a\u0080z")"},
        {"bytes never in UTF-8", "\xff\xfe\xc0\xc1\xf5", R"("\u00ff\u00fe\u00c0\u00c1\u00f5")"},
        {"an overlong slash", "\xc0\xaf", R"("\u00c0\u00af")"},
        {"an overlong three-byte form", "\xe0\x80\xaf", R"("\u00e0\u0080\u00af")"},
        {"a surrogate", "\xed\xa0\x80", R"("\u00ed\u00a0\u0080")"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", R"("\u00f4\u0090\u0080\u0080")"},
        {"cut short at the end", "x\xe2\x82", R"("x\u00e2\u0082")"},
        {"cut short before ASCII", "\xe2\x82z", R"("\u00e2\u0082z")"},
        {"a lead byte before a quote", "\xc3\"", R"("\u00c3\"")"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(rovik::JsonString(c.text), c.json) << c.what;
}

// A null pointer gives the bare word null, without the quotes a string of those letters would
// have.
TEST(JsonString, NullPointerIsNull) {
    EXPECT_EQ(rovik::JsonStringOrNull(nullptr), "null");
    EXPECT_EQ(rovik::JsonStringOrNull("x"), "\"x\"");
}

struct TimeCase {
    // Seconds since the start of 1970 UTC, negative before it; long long holds the later rows even
    // where long has 32 bits.
    long long seconds;
    const char* text;
};

// Times before 1970 need division that rounds down: -1 is second 86399 of the day before, not
// second -1 of day 0. The row for 2100 is day 47541, which would come out as February 29 if every
// fourth year were a leap year.
TEST(UtcTimeText, CalendarDatesAcrossLeapYearsAndTheEpoch) {
    const TimeCase cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {-86400, "1969-12-31T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"}, // a leap day of a year divisible by 400
        {951868799, "2000-02-29T23:59:59Z"},
        {4107542400, "2100-03-01T00:00:00Z"}, // 2100 is no leap year
        {1709164800, "2024-02-29T00:00:00Z"},
        {1798761599, "2026-12-31T23:59:59Z"},
        {2147483648, "2038-01-19T03:14:08Z"}, // past 32 bits
        {253402300799, "9999-12-31T23:59:59Z"},
        {-2208988800, "1900-01-01T00:00:00Z"},
    };
    for (const TimeCase& c : cases)
        EXPECT_EQ(rovik::UtcTimeText(c.seconds), c.text) << c.seconds;
}

} // namespace

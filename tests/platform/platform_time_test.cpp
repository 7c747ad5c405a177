// The platform's local time.
#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace platform = VEKO_KALM::platform;

namespace {

// Turns the local calendar fields back into a time_t and requires it to lie between two readings
// of the C runtime's clock, give or take a second.
TEST(PlatformTime, LocalTimeAgreesWithTheRuntimeAndHasMilliseconds) {
    const std::time_t before = std::time(nullptr);
    const platform::LocalTime now = platform::GetLocalTime();
    const std::time_t after = std::time(nullptr);

    std::tm composed{};
    // A tm counts years from 1900 and months from 0: December 2026 becomes 126 and 11.
    composed.tm_year = now.year - 1900;
    composed.tm_mon = now.month - 1;
    composed.tm_mday = now.day;
    composed.tm_hour = now.hour;
    composed.tm_min = now.minute;
    composed.tm_sec = now.second;
    // A negative value lets mktime work out whether daylight saving time applies.
    composed.tm_isdst = -1;
    // Besides returning the seconds, mktime fills in tm_wday, 0 for Sunday, which the weekday
    // check below relies on.
    const std::time_t seconds = std::mktime(&composed);
    EXPECT_GE(seconds, before - 1);
    EXPECT_LE(seconds, after + 1);
    EXPECT_EQ(composed.tm_wday, now.dayOfWeek);
    EXPECT_GE(now.milliseconds, 0);
    EXPECT_LE(now.milliseconds, 999);
}

// Each thread converts a second to the calendar once: a new second is converted afresh.
TEST(PlatformTime, EachNewSecondIsConvertedAfresh) {
    const auto secondNow = [] {
        return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    };
    // This first call makes the thread convert one second; the loop then waits for a reading with
    // another one.
    const int first = platform::GetLocalTime().second;
    bool checked = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!checked && std::chrono::steady_clock::now() < deadline) {
        const std::time_t before = secondNow();
        const platform::LocalTime local = platform::GetLocalTime();
        // Only a reading inside one second of the clock is compared.
        if (secondNow() != before || local.second == first)
            continue;
        // The result of localtime points to storage that later calls may overwrite, so it is
        // copied at once.
        const std::tm expected = *std::localtime(&before);
        EXPECT_EQ(local.second, expected.tm_sec);
        EXPECT_EQ(local.minute, expected.tm_min);
        EXPECT_EQ(local.hour, expected.tm_hour);
        checked = true;
    }
    // Without this the test would pass even if no reading had been compared.
    EXPECT_TRUE(checked);
}

TEST(PlatformTime, MillisecondsMove) {
    const int first = platform::GetLocalTime().milliseconds;
    int later = first;
    // Stops at the first differing value, lower ones after a new second included; the bound ends
    // the loop if the value never moves.
    for (int i = 0; i < 1000000 && later == first; ++i)
        later = platform::GetLocalTime().milliseconds;
    EXPECT_NE(first, later);
}

} // namespace

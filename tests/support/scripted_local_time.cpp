// GetLocalTime for the test build, linked in place of the platform layer's local_time.cpp. It
// replaces the real clock because a test cannot choose the date it runs on: dates whose
// digits show a fault (a one-digit month, a two-digit day) are scripted instead
// (scripted_local_time.h).
#include "scripted_local_time.h"

#include "platform/environment.h"
#include "platform/local_time.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace VEKO_KALM {
namespace platform {

namespace {

// 0 for Sunday, in the Gregorian calendar.
int DayOfWeek(int year, int month, int day) {
    static const int kMonthOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        --year;
    return (year + year / 4 - year / 100 + year / 400 + kMonthOffsets[month - 1] + day) % 7;
}

LocalTime RealLocalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    static std::mutex lock; // std::localtime shares its result between threads
    const std::lock_guard<std::mutex> guard(lock);
    const std::tm local = *std::localtime(&seconds);
    return LocalTime{
        local.tm_year + 1900, local.tm_mon + 1, local.tm_wday, local.tm_mday,
        local.tm_hour,        local.tm_min,     local.tm_sec,  static_cast<int>(milliseconds)};
}

} // namespace

LocalTime GetLocalTime() {
    char text[64];
    const std::uint32_t length =
        GetEnvironmentValue(rovikif_test::kScriptedLocalTimeVariable, text, sizeof text);
    if (length == 0)
        return RealLocalTime();
    LocalTime time{};
    int consumed = 0;
    if (length >= sizeof text ||
        std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d.%3d%n", &time.year, &time.month, &time.day,
                    &time.hour, &time.minute, &time.second, &time.milliseconds, &consumed) != 7 ||
        text[consumed] != '\0' || time.month < 1 || time.month > 12) {
        std::fprintf(stderr, "%s: not a time: %s\n", rovikif_test::kScriptedLocalTimeVariable,
                     text);
        std::abort();
    }
    time.dayOfWeek = DayOfWeek(time.year, time.month, time.day);
    return time;
}

} // namespace platform
} // namespace VEKO_KALM

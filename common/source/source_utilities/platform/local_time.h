// The local date and time.
#pragma once

namespace VEKO_KALM {
namespace platform {

// Local time as GetLocalTime reports it.
struct LocalTime {
    int year;         // full year
    int month;        // 1-12
    int dayOfWeek;    // 0-6, 0 for Sunday
    int day;          // 1-31
    int hour;         // 0-23
    int minute;       // 0-59
    int second;       // 0-59
    int milliseconds; // 0-999
};

LocalTime GetLocalTime();

} // namespace platform
} // namespace VEKO_KALM

/*
 * Splits one reading of the real-time clock into local calendar fields, so seconds and
 * milliseconds belong together.
 */
#include "../platform.h"

#include <time.h>

namespace VEKO_KALM {
namespace platform {

LocalTime GetLocalTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_wday,        local.tm_mday,
                     local.tm_hour,        local.tm_min,
                     local.tm_sec,         static_cast<int>(now.tv_nsec / 1000000)};
}

} // namespace platform
} // namespace VEKO_KALM

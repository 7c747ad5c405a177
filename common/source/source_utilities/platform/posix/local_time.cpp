// The local time on POSIX.
#include "../local_time.h"

#include <time.h>

namespace VEKO_KALM {
namespace platform {

namespace {

// The calling thread's last conversion of a second to the local calendar. Every trace
// record reads the local time, and the conversion costs more than the rest of the time
// stamp; within one second it gives the same fields, so each thread converts a second
// once. The zone is the runtime's: a zone set with tzset() shows from the next second.
struct ConvertedSecond {
    time_t second = -1;
    tm local{};
};

thread_local ConvertedSecond lastConverted;

const tm& LocalCalendar(time_t second) {
    if (second != lastConverted.second) {
        ::localtime_r(&second, &lastConverted.local);
        lastConverted.second = second;
    }
    return lastConverted.local;
}

} // namespace

LocalTime GetLocalTime() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const tm& local = LocalCalendar(now.tv_sec);
    return LocalTime{local.tm_year + 1900, local.tm_mon + 1,
                     local.tm_wday,        local.tm_mday,
                     local.tm_hour,        local.tm_min,
                     local.tm_sec,         static_cast<int>(now.tv_nsec / 1000000)};
}

} // namespace platform
} // namespace VEKO_KALM

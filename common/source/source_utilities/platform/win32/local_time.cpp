// The local time on Windows.
#include "../local_time.h"

#include <windows.h>

namespace VEKO_KALM {
namespace platform {

LocalTime GetLocalTime() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                     now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
}

} // namespace platform
} // namespace VEKO_KALM

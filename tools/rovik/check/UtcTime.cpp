// ISO 8601 UTC times from seconds since 1970, by calendar arithmetic alone (no time zone, no
// call of the system).
#include "check/UtcTime.h"

#include <cstdio>

namespace rovik {

std::string UtcTimeText(std::int64_t seconds) {
    constexpr std::int64_t kSecondsPerDay = 86400;
    std::int64_t days = seconds / kSecondsPerDay;
    std::int64_t time = seconds % kSecondsPerDay;
    if (time < 0) {
        time += kSecondsPerDay;
        --days;
    }
    // The civil date of a day count: eras of 400 years (146097 days) from 0000-03-01, so
    // that the leap day ends each year of the era.
    days += 719468; // the days from 0000-03-01 to 1970-01-01
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const std::int64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(time / 3600),
                  static_cast<long long>(time / 60 % 60), static_cast<long long>(time % 60));
    return text;
}

} // namespace rovik

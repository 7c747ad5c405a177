// Times of rovik's reports in ISO 8601, UTC.
#pragma once

#include <cstdint>
#include <string>

namespace rovik {

// Seconds since 1970-01-01 00:00:00 UTC (earlier times negative) as
// "YYYY-MM-DDThh:mm:ssZ", in the proleptic Gregorian calendar.
std::string UtcTimeText(std::int64_t seconds);

} // namespace rovik

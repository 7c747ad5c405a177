// The name of RovikIF's log file, which the library gives the file and the host tools report.
#pragma once

#include <cstddef>
#include <string>

namespace VEKO_KALM {

// "veko_trace_log_<month><day><year>_<debug client>.txt", the numbers without leading zeros.
std::string TraceLogFileName(int month, int day, int year, const std::string& debugClient);

// The most characters the name holds besides the debug client: eight date digits and the
// fixed parts.
constexpr std::size_t kTraceLogFileNameWithoutClient = 28;

} // namespace VEKO_KALM

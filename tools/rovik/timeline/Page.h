// The page of rovik timeline: the calls of one log, or of two side by side, drawn by the
// page's own script from the columns of PageData.h.
#pragma once

#include "timeline/PageData.h"
#include "timeline/TimelineWriters.h"

#include <string>

namespace rovik::timeline {

// The page of two logs: both sessions' lanes on one axis, each process counted from its own
// first call, and each operation's calls, median and 99th percentile in A and in B.
std::string WriteCompareHtml(const Session& a, const Session& b);

// The change from a to b as the comparison table shows it: "+12.5 %", "-3 %", "0 %", "new"
// when a is 0 and b is not.
std::string Change(double a, double b);

} // namespace rovik::timeline

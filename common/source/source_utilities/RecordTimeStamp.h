// The time prefix of a trace record written straight from the snapshot's numbers, without
// going through a pattern and strftime: the record path's short way to the same text.
#pragma once

#include "platform/local_time.h"

namespace VEKO_KALM {

// The patterns of the record details: 1 date, 2 time of day with milliseconds, 3 both;
// null for any other detail.
const char* RecordTimePattern(int detail);

// Writes, terminated, exactly the text that uTime::FormatTime gives for the detail's
// pattern, and returns its length. Returns -1, with the destination's contents unspecified,
// where this short way cannot promise that text: a detail without a pattern, a limit
// (terminator included) too small for the whole prefix, or a field outside the range of a
// clock's values.
int WriteRecordTimeStamp(const platform::LocalTime& time, int detail, char* destination, int limit);

} // namespace VEKO_KALM

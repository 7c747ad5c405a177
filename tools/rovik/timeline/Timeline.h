// rovik timeline: the call records of a RovikIF log drawn as a page, and written as trace
// events when asked.
#pragma once

#include <string>

namespace rovik {

struct TimelineOptions {
    std::string log;
    std::string html; // empty: the log's name with ".html" appended
    std::string json; // empty: no trace events
};

// Reads the log and writes the outputs: kExitDone, or kExitFailed (with a message) when the
// log cannot be read, holds no call records, or an output cannot be written. Malformed
// records are skipped and counted in a note on standard error.
int MakeTimeline(const TimelineOptions& options);

} // namespace rovik

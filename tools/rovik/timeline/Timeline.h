// rovik timeline: the call records of a RovikIF log drawn as a page, and written as trace
// events when asked.
#pragma once

#include <string>
#include <vector>

namespace rovik {

struct TimelineOptions {
    std::vector<std::string> logs; // one, or two drawn side by side
    std::string html; // empty: the log's name with ".html" appended; for two, the first's
                      // with its extension replaced by ".compare.html"

    std::string json; // empty: no trace events
};

// Reads the log (or both) and writes the outputs: kExitDone, or kExitFailed (with a message)
// when a log cannot be read, holds no call records, or an output cannot be written;
// kExitUsage for trace events of two logs. Malformed records are skipped and counted in a
// note on standard error.
int MakeTimeline(const TimelineOptions& options);

} // namespace rovik

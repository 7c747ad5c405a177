// The outputs of rovik timeline: a self-contained page with a lane per system, and the calls
// as trace events in the Trace Event Format.
#pragma once

#include "timeline/TimelineRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rovik::timeline {

// The calls of one system in one process, by start; each call in the first row where it
// overlaps no other call of the lane, so that calls from several threads stand apart.
struct Lane {
    int system = 0;
    std::vector<std::size_t> calls; // indices into Log::calls
    std::vector<int> rows;          // the row of each call
    int rowCount = 0;
};

// A process's lanes on its own time axis: its starts count from its own first call record.
struct ProcessLanes {
    std::uint32_t process = 0;
    std::int64_t start = 0;  // the earliest start of its calls
    double end = 0;          // the latest end of its calls
    std::vector<Lane> lanes; // by system id
};

// The processes in the order of their first call record in the log.
std::vector<ProcessLanes> ArrangeLanes(const Log& log);

// The page of the log's calls; name says which log (shown in the title).
std::string WriteHtml(const Log& log, const std::string& name);

// The calls as complete events ("ph": "X"): ts and dur in microseconds, the process id as
// pid, the system id as tid, the export's name as name and the record's other fields in
// args; with metadata events that name each process and system.
std::string WriteTraceEvents(const Log& log);

// A number in its shortest form that reads back the same ("12.4", "3", "-7").
std::string FormatNumber(double value);

} // namespace rovik::timeline

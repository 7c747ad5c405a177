// rovik's --trace and --trace-calls: the trace variables set for the run, and where RovikIF's
// log file goes.
#pragma once

namespace rovik {

struct Options;

// Sets VEKO_TRACE_LOGGING when a level was asked for, and ROVIKIF_TRACE_CALLS for
// --trace-calls.
void ApplyTraceLevel(const Options& options);
// After the first creation: where the log file is, when a level was asked for or
// VEKO_TRACE_LOGGING already names one.
void ReportTraceLog(const Options& options);

} // namespace rovik

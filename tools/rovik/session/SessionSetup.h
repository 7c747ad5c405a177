// How every session of rovik begins and ends: the trace asked for, the system created, the
// log file reported; the reason it stopped said and every system released.
#pragma once

namespace rovik {

struct Options;
class Session;

// Sets VEKO_TRACE_LOGGING when a level was asked for.
void ApplyTraceLevel(const Options& options);
// After the first creation: where the log file is, when a level was asked for or
// VEKO_TRACE_LOGGING already names one.
void ReportTraceLog(const Options& options);

// The opening of every session: the module named, the system created, the log file
// reported. False (with a message) when the system cannot be created.
bool OpenSession(const Options& options, Session& session);
// The ending of every session: says so when an interrupt or a request to end stopped it
// (the exit status becomes 130, or 128 + the signal's number), and releases every system.
// Answers the exit status.
int EndSession(Session& session, int status);

} // namespace rovik

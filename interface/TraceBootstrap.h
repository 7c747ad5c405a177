// The once-per-process part of the tracing set-up: which process is the debug client, the
// trace directories and their environment variables, and the name of the log file.
#pragma once

#include <string>

namespace rovikif {

// Set when RunTraceBootstrap has run to its end; never cleared.
extern bool TraceBootstrapDone;
extern std::string DebugClientPid;
extern std::string TraceLogDir;
extern std::string TraceDataDir;
extern std::string TraceSettingsDir;
extern std::string TraceLogFileName;

// Raises source_utilities_error when the user profile is unset or empty; the bootstrap then
// stays undone and runs again at the next system creation.
void RunTraceBootstrap();

} // namespace rovikif

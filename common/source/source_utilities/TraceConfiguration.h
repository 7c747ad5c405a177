// Puts a logger in place from two environment variables: one names the directory of the log
// file, the other the trace level.
#pragma once

#include <cstdint>

namespace VEKO_KALM {

class TraceControl;

// Bytes that must be free for the user on the log file's disk before a logger is set up.
constexpr std::uint64_t kTraceMinimumFreeBytes = 5120000;

// True when a logger is the control's current one afterwards: an existing one (registered
// under the file name when useNamedLoggers is set, or the current one otherwise) or a new
// one for "<directory>\<file name>". False, with nothing created, for a null file name or
// level variable name, when the free-space query fails or when the disk has too little room.
// A level outside 1 to 6 leaves the new logger switched off. Raises source_utilities_error
// when the user profile is missing (the logger then stays in place).
bool ConfigureTrace(TraceControl* control, const char* logFileName, const char* levelVariable,
                    const char* directoryVariable, bool useNamedLoggers);

// The trace level a text gives: leading white space, an optional sign and decimal digits,
// as atoi reads them; 0 without digits. A value beyond the int range saturates, so that it
// stays outside the levels 1 to 6.
int ReadTraceLevel(const char* text);

} // namespace VEKO_KALM

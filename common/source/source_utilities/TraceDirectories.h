// The trace directories under the user's profile, and the path operations they rest on.
// Paths are narrow Windows paths with the backslash as separator.
#pragma once

#include <string>

namespace VEKO_KALM {

// Replaces the output with "<USERPROFILE>\.VEKO-trace" (normalised) and returns its
// characters; creates nothing. Raises source_utilities_error when USERPROFILE is unset or
// empty; the output is then unchanged.
const char* GetTraceRootPath(std::string& output);

// The log directory (the trace root itself), created with its parents when missing. A
// directory that cannot be created is not reported. Raises as GetTraceRootPath.
const char* GetTraceLogDirectory(std::string& output);

// "<trace root>\data", created with its parents when missing. Raises as GetTraceRootPath.
const char* GetTraceDataDirectory(std::string& output);

// "<trace root>\settings", created with its parents when missing. Raises as GetTraceRootPath.
const char* GetTraceSettingsDirectory(std::string& output);

// Appends a backslash (unless the path is empty or ends with one) and the component, then
// normalises the path. Raises source_utilities_error for a null component.
void AppendPathComponent(std::string& path, const char* component);

// Turns forward slashes into backslashes and collapses every run of backslashes into one
// (so a leading pair collapses as well).
void NormalizePath(std::string& path);

// Creates the directory and every missing parent, one backslash-separated level at a time
// from the left; a drive designator such as "C:" is not created. Returns -1 for a null
// path, otherwise the result of the last creation attempted (0 made a new directory, -1 did
// not, for instance because it exists), or 0 when none was attempted.
int CreateDirectoryPath(const char* path);

} // namespace VEKO_KALM

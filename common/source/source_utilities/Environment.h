// Narrow access to the process environment, the working directory and the process list.
#pragma once

#include <cstdint>
#include <string>

namespace VEKO_KALM {

// Size of the buffer an environment value is read into, terminator included. A value that
// does not fit reads as the empty text.
constexpr std::uint32_t kEnvironmentValueSize = 32768;
// Size of the buffer the working directory is read into, terminator included.
constexpr int kWorkingDirectorySize = 260;

// The variable's value, or the empty text when it is unset, empty or too long. The text
// belongs to the calling thread: it stays valid and unchanged until that thread reads again,
// whatever other threads read meanwhile. Never null. Raises source_utilities_error for a null
// name.
const char* ReadEnvironmentVariable(const char* name);

// Sets the variable in the process environment (inherited by child processes started
// afterwards). Non-zero on success, 0 when the operating system refuses. Raises
// source_utilities_error for a null name or value, the name being tested first.
int WriteEnvironmentVariable(const char* name, const char* value);

// Replaces the output with the current working directory and returns its characters. Raises
// source_utilities_error when the directory cannot be read, including when its path needs
// more than 259 characters; the output is then unchanged.
const char* GetWorkingDirectory(std::string& output);

// The calling process's id.
std::uint64_t GetCurrentPid();

// The id itself when a process with this id is in the system's process list, otherwise 0
// (also for 0, for ids beyond 32 bits and when the list cannot be read).
std::uint64_t IsProcessRunning(std::uint64_t processId);

} // namespace VEKO_KALM

// The process's environment variables.
#pragma once

#include <cstdint>

namespace VEKO_KALM {
namespace platform {

// GetEnvironmentVariableA: copies the value and returns its length; returns 0 when the
// variable is unset or empty; when the buffer is too small returns the size needed
// (terminator included) and leaves the buffer's contents unspecified.
std::uint32_t GetEnvironmentValue(const char* name, char* buffer, std::uint32_t size);

// SetEnvironmentVariableA: non-zero on success. Visible to processes started afterwards.
int SetEnvironmentValue(const char* name, const char* value);

// False when no variable's name begins with the prefix, so that a caller can skip the reads
// of several names that share it; true otherwise. On Windows always true: the copy of the
// environment block it would need costs more than the reads it saves.
bool MayHaveNamesStartingWith(const char* prefix);

// Removes the variable from the environment; non-zero on success.
int RemoveEnvironmentValue(const char* name);

} // namespace platform
} // namespace VEKO_KALM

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

// Removes the variable from the environment; non-zero on success.
int RemoveEnvironmentValue(const char* name);

} // namespace platform
} // namespace VEKO_KALM

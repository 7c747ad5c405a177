// The calling thread's last error code, in Windows numbering, and the Windows error numbers
// that the POSIX layer reports as well. The module and file services report their failures
// through it.
#pragma once

#include <cstdint>

namespace VEKO_KALM {
namespace platform {

constexpr std::uint32_t kErrorPathNotFound = 3;
constexpr std::uint32_t kErrorAccessDenied = 5;
constexpr std::uint32_t kErrorNotEnoughMemory = 8;
constexpr std::uint32_t kErrorModuleNotFound = 126;
constexpr std::uint32_t kErrorProcNotFound = 127;
constexpr std::uint32_t kErrorAlreadyExists = 183;
constexpr std::uint32_t kErrorBadModuleFormat = 193;

// The calling thread's last error code (GetLastError).
std::uint32_t LastErrorCode();

// Sets the calling thread's last error code (SetLastError).
void SetLastErrorCode(std::uint32_t code);

} // namespace platform
} // namespace VEKO_KALM

// The per-thread last-error code of the POSIX layer, in Windows numbering.
#pragma once

#include <cstdint>
#include <string>

namespace VEKO_KALM {
namespace platform {
namespace posix {

void SetLastErrorCode(std::uint32_t code);

// Windows paths use backslashes; the POSIX file system wants slashes.
std::string ToPosixPath(const char* path);

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM

// Path notation of the POSIX layer.
#pragma once

#include <string>

namespace VEKO_KALM {
namespace platform {
namespace posix {

// Windows paths use backslashes; the POSIX file system wants slashes.
std::string ToPosixPath(const char* path);

} // namespace posix
} // namespace platform
} // namespace VEKO_KALM

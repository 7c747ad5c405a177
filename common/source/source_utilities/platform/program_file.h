// The running program's own file, as the host tools look for what lies beside it. Part of
// rovikif_platform_tools, never used by the library itself.
#pragma once

#include <string>

namespace VEKO_KALM {
namespace platform {

// Full path of the running program's file, in the platform's notation; empty when unknown.
std::string ProgramFilePath();

} // namespace platform
} // namespace VEKO_KALM

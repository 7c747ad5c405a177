// The debugger output.
#pragma once

namespace VEKO_KALM {
namespace platform {

// OutputDebugStringA; standard error on POSIX.
void WriteDebuggerOutput(const char* text);

} // namespace platform
} // namespace VEKO_KALM
